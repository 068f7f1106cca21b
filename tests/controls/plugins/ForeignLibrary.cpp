// A shared library that is not a plug-in: it exports no "RegisterPlugin".
extern "C" int ForeignFunction() {
    return 42;
}

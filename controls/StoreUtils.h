// Where settings live and how single values and a form's window placement are written to and
// read from a settings store. A store is a registry object with the INI interface (TRegIniFile:
// sections are subkeys, idents are values) or an INI file (TIniFile); every routine takes it as
// a plain object and goes through their common interface (TCustomIniFile), so any other object
// reads defaults and writes nothing.
#pragma once

#include <functional>
#include <string>

class TObject;
class TComponent;
class TCustomForm;

// Module settings; nothing in the program changes them, so their defaults hold.
extern bool UseTitleForRegistryKey;
extern std::string RegistryKeyPrefix;
extern std::function<std::string()> DefaultIniNameHandler;

// The program file's name with the extension ".INI", without folder (or the handler's answer).
std::string DefaultIniFileName();
// "Software\" + the program's base name (or the application title, or prefix + "\" + name).
std::string DefaultRegistryKey();
// The section a component stores under: a form's class name; a control's form class name
// followed by its name; another component's name, "%s.%s" with its owner form's class name.
std::string DefaultStorageSection(TComponent* component);

std::string StoreReadText(TObject* store, const std::string& section, const std::string& ident,
                          const std::string& defaultValue);
// An INI value enclosed in double or in single quotes gets one more pair of double quotes, so
// it reads back unchanged.
void StoreWriteText(TObject* store, const std::string& section, const std::string& ident,
                    const std::string& value);
int StoreReadNumber(TObject* store, const std::string& section, const std::string& ident, int defaultValue);
void StoreWriteNumber(TObject* store, const std::string& section, const std::string& ident, int value);
void StoreEraseSection(TObject* store, const std::string& section);
void StoreDeleteValue(TObject* store, const std::string& section, const std::string& ident);

// "(%dx%d)" with the primary screen's width and height.
std::string ScreenSizeSuffix();
// Name + ScreenSizeSuffix, falling back to Name when that is empty.
std::string StoreReadSized(TObject* store, const std::string& section, const std::string& name);
void StoreWriteSized(TObject* store, const std::string& section, const std::string& name,
                     const std::string& value);

// "Flags", "ShowCmd", "PixelsPerInch", then "MinMaxPos" and "NormPos" (sized and plain).
void WriteFormPlacementValues(TCustomForm* form, TObject* store, const std::string& section);
// Applies the stored position (only when stored on a screen of the same pixels per inch) and
// window state; a value that does not convert keeps its default.
void ReadFormPlacementValues(TCustomForm* form, TObject* store, const std::string& section, bool loadPosition,
                             bool loadState);

// The root of the class hierarchy: run-time class identity (ClassName, InheritsFrom)
// through one static meta-class per class, declared by TL_CLASS.
#pragma once

#include <cstdint>
#include <string>

struct TMetaClass {
    const char* Name;
    const TMetaClass* Parent;

    bool InheritsFrom(const TMetaClass* ancestor) const;
};
using TClass = const TMetaClass*;

// Put first in the body of every class of the hierarchy; leaves the access public.
#define TL_CLASS(Class, ParentClass)                                                                         \
public:                                                                                                      \
    static TClass StaticClass() {                                                                            \
        static const TMetaClass meta{#Class, ParentClass::StaticClass()};                                    \
        return &meta;                                                                                        \
    }                                                                                                        \
    TClass ClassType() const override { return StaticClass(); }

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const;
    std::string ClassName() const;
    bool InheritsFrom(TClass ancestor) const;

    // Destroys the object after BeforeDestruction, while every override is still in place;
    // objects of the hierarchy are released this way (or by their owner), not by a plain delete.
    void Free();

protected:
    virtual void BeforeDestruction() {}
};

// Releases a TObject through Free, for std::unique_ptr.
struct TObjectFree {
    void operator()(TObject* object) const { object->Free(); }
};

// Frees the object and clears the pointer, as the class library's FreeAndNil.
template <typename T>
void FreeAndNil(T*& object) {
    T* doomed = object;
    object = nullptr;
    if (doomed) doomed->Free();
}

// A number never handed out before in this process: a list that takes one at each change lets a cache
// tell its state from any other state of any list, so a cache need not compare the contents.
std::uint64_t NextChangeStamp();

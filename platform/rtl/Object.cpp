// Run-time class identity for the hierarchy rooted at TObject.
#include "platform/rtl/Object.h"

#include <atomic>

// Compares addresses, not names, and starts with the class itself, so a class inherits from
// itself. A null ancestor gives false.
bool TMetaClass::InheritsFrom(const TMetaClass* ancestor) const {
    for (const TMetaClass* meta = this; meta; meta = meta->Parent)
        if (meta == ancestor) return true;
    return false;
}

TClass TObject::StaticClass() {
    static const TMetaClass meta{"TObject", nullptr};
    return &meta;
}

TClass TObject::ClassType() const { return StaticClass(); }

std::string TObject::ClassName() const { return ClassType()->Name; }

bool TObject::InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }

void TObject::Free() {
    BeforeDestruction();
    delete this;
}

std::uint64_t NextChangeStamp() {
    static std::atomic<std::uint64_t> last{0};
    // The atomic increment gives concurrent callers different numbers. The first is 1, so 0 can
    // mean no stamp yet.
    return ++last;
}

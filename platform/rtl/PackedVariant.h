// TPackedVariant: a variant kept in 16 bytes rather than a Variant's 48, for values held by the
// hundred thousand (a grid's cells): Empty, Null and the scalar types in place, text and arrays in
// a Variant of their own. Get gives back exactly the variant stored, type included.
#pragma once

#include "platform/rtl/Variant.h"

#include <cstdint>

class TPackedVariant {
public:
    TPackedVariant() = default; // Empty
    explicit TPackedVariant(const Variant& value) { Set(value); }
    TPackedVariant(const TPackedVariant& other) { CopyFrom(other); }
    TPackedVariant(TPackedVariant&& other) noexcept
        : type_(other.type_), boxed_(other.boxed_), bits_(other.bits_) {
        other.type_ = varEmpty;
        other.boxed_ = false;
    }
    TPackedVariant& operator=(const TPackedVariant& other);
    TPackedVariant& operator=(TPackedVariant&& other) noexcept;
    ~TPackedVariant() { Release(); }

    void Set(const Variant& value);
    Variant Get() const;
    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }

private:
    void CopyFrom(const TPackedVariant& other);
    void Release();

    TVarType type_ = varEmpty;
    bool boxed_ = false;
    union Bits {
        std::int64_t integer;
        double real;
        Variant* boxed;
    } bits_{0};
};

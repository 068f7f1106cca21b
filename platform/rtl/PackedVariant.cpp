#include "platform/rtl/PackedVariant.h"

TPackedVariant& TPackedVariant::operator=(const TPackedVariant& other) {
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

TPackedVariant& TPackedVariant::operator=(TPackedVariant&& other) noexcept {
    if (this != &other) {
        Release();
        type_ = other.type_;
        boxed_ = other.boxed_;
        bits_ = other.bits_;
        other.type_ = varEmpty;
        other.boxed_ = false;
    }
    return *this;
}

void TPackedVariant::Set(const Variant& value) {
    Release();
    switch (value.VarType()) {
    case varEmpty:
    case varNull:
        break;
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
        bits_.integer = value.AsInt64();
        break;
    case varSingle:
    case varDouble:
    case varDate:
        bits_.real = value.AsDouble();
        break;
    case varCurrency:
        bits_.integer = value.AsCurrency().Scaled;
        break;
    case varBoolean:
        bits_.integer = value.AsBoolean();
        break;
    default: // text, arrays and anything else keep a Variant of their own
        bits_.boxed = new Variant(value);
        boxed_ = true;
        break;
    }
    type_ = value.VarType();
}

Variant TPackedVariant::Get() const {
    if (boxed_) return *bits_.boxed;
    switch (type_) {
    case varNull:
        return Null;
    case varSmallint:
        return Variant(static_cast<short>(bits_.integer));
    case varInteger:
        return Variant(static_cast<int>(bits_.integer));
    case varByte:
        return Variant(static_cast<unsigned char>(bits_.integer));
    case varInt64:
        return Variant(static_cast<long long>(bits_.integer));
    case varSingle: // held as the double of a float, so the float is exact
        return Variant(static_cast<float>(bits_.real));
    case varDouble:
        return Variant(bits_.real);
    case varDate:
        return Variant::FromDateTime(bits_.real);
    case varCurrency:
        return Variant(Currency::FromScaled(bits_.integer));
    case varBoolean:
        return Variant(bits_.integer != 0);
    default:
        return Variant();
    }
}

void TPackedVariant::CopyFrom(const TPackedVariant& other) {
    type_ = other.type_;
    boxed_ = other.boxed_;
    if (boxed_)
        bits_.boxed = new Variant(*other.bits_.boxed);
    else
        bits_ = other.bits_;
}

void TPackedVariant::Release() {
    if (boxed_) delete bits_.boxed;
    boxed_ = false;
    type_ = varEmpty;
}

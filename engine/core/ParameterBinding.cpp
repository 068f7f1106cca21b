// The conversions of bound values of another kind than their marker's.
#include "engine/core/ParameterBinding.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vemra {

[[gnu::noinline]] void ConvertToOtherKind(const Datum& value, const ParameterInfo& parameter,
                                          Category category, bool written, Value& into) {
    // Text is parsed as the wanted type and refused if it does not parse; a value of another kind
    // is taken as a number of days.
    auto dateTime = [&](SqlType type) -> double {
        if (value.kind == Value::Text) {
            const auto days = ParseDateTimeText(value.bytes, type);
            if (!days)
                throw Error("22007", native::Conversion,
                            "Cannot convert '" + std::string(value.bytes) + "' to a " + parameter.typeName);
            return *days;
        }
        return value.AsDouble();
    };
    switch (category) {
    case Category::Integer:
        // A whole number out of an int64's range stays a double rather than wrapping.
        if (value.kind == Value::Double || value.kind == Value::Text) {
            const double number = value.AsDouble();
            // The bound of 9e18 lies below 2^63, about 9.22e18, so the cast is defined. 3.0
            // becomes the integer 3, 3.5 stays a double, and so do NaN and the infinities, which
            // fail the tests.
            return number == std::floor(number) && std::fabs(number) < 9e18
                       ? into.AssignInteger(static_cast<std::int64_t>(number))
                       : into.AssignDouble(number);
        }
        return into.AssignInteger(value.ToValue().AsInteger());
    case Category::Double:
        return into.AssignDouble(value.AsDouble());
    case Category::Text:
        return into.AssignText(value.ToValue().AsText());
    case Category::Date: {
        const double days = dateTime(SqlType::TypeDate);
        // A value that is to be stored goes through CalendarDaysToWrite; one for a query is kept
        // as it was converted.
        return into.AssignDate(written ? CalendarDaysToWrite(days) : days);
    }
    case Category::Time: {
        // A date has no time of day, so it counts as midnight.
        const double days = value.kind == Value::Date ? 0 : dateTime(SqlType::TypeTime);
        return into.AssignTime(written ? TimeToWrite(days) : days);
    }
    case Category::Timestamp: {
        const double days = dateTime(SqlType::TypeTimestamp);
        return into.AssignTimestamp(written ? CalendarDaysToWrite(days) : days);
    }
    default:
        return into.Assign(value);
    }
}

} // namespace vemra

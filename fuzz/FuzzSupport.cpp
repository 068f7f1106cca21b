/*
 * Raises a broken property as a PropertyBroken exception carrying the given text.
 */
#include "fuzz/FuzzTargets.h"

namespace tavrolink::fuzz {

void Broken(const std::string& what) {
    throw PropertyBroken(what);
}

} // namespace tavrolink::fuzz

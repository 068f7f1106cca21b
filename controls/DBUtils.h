// Dataset routines for any dataset: locating a record by walking from the first one, and
// raising the framework's database error without a component.
#pragma once

#include "platform/db/DataSet.h"

#include <string>

[[noreturn]] void RaiseDatabaseError(const std::string& message);

// Finds the first record whose keyFields (separated by ';') equal keyValues (one value, or an
// array with one value per field). A string field compares its text by the locale's rule, cut to
// the key's length with loPartialKey and ignoring case with loCaseInsensitive; other fields
// compare as variants. A found record stays current; otherwise the cursor returns where it was.
bool DataSetLocateSequential(TDataSet* dataSet, const std::string& keyFields, const Variant& keyValues,
                             TLocateOptions options);

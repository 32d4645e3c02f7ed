#pragma once
// Key-value coding over boxed values: paths that pass through collections and dictionaries,
// and the collection operators.
#include "platform/ns/Value.h"

namespace ns {

// A dotted key path applied to any value. Objects answer through Object::valueForKeyPath;
// a collection maps the path over its elements (nil results become the null placeholder) or
// reduces it with "@count", "@sum", "@avg", "@min", "@max", "@median"; a dictionary answers
// the entry of the first key.
Value valueForKeyPath(const Value& target, const QString& keyPath);

// Sets through a path; a collection sets the rest of the path on every element.
void setValueForKeyPath(const Value& target, const Value& value, const QString& keyPath);

} // namespace ns

#pragma once
// Property lists in the old text format: dictionaries `{ key = value; }`, arrays `( a, b )`,
// strings quoted (with the C escapes, octal bytes and \Uxxxx) or bare (letters, digits and
// _$/:.-), data as `<0fbd 7777>`, and comments. A text of bare `key = value;` pairs without
// braces is a dictionary (the strings-file form).
//
// The format has no numbers, booleans or dates: every scalar is a string. A keyed archive
// needs its integers (object references, versions, stored numbers), so with `bareNumbers` a
// bare integer or real is handed over as a number; a quoted one stays a string.
//
// The reader is one pass over the text, with an explicit stack limited to `maxDepth`; it
// hands each value to the builder, which charges its budget.
#include "platform/ns/PropertyListXml.h"

#include <QByteArray>
#include <QString>

namespace ns {

bool readOpenStepPropertyList(const QByteArray& text, PropertyListBuilder& builder, int maxDepth, bool bareNumbers,
                              QString* why);

// Whether `data` (no binary property list) is in the XML form rather than the text form.
bool looksLikeXmlPropertyList(const QByteArray& data);

} // namespace ns

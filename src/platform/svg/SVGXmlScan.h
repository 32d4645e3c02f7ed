#pragma once
// A look over a file's bytes before the XML reader reads them, for what would cost the reader
// far more than the file's size before any guard that acts on what it hands over could act:
//  - QXmlStreamReader expands each entity reference into its whole text before it hands the
//    text over, so an entity of tens of kilobytes referenced tens of thousands of times costs
//    gigabytes and most of a minute first. The entities the file's DTD declares are measured
//    (entities within entities included) and every reference counted: when all of them
//    together expand past the read's budget of characters, the file is refused at once;
//  - it compares each attribute of a start tag with every one before it, so a tag with a
//    hundred thousand attributes holds it for minutes. The attributes of a start tag (in the
//    file, in an entity's text, and those the DTD gives every element by default) are
//    counted, and a tag with more than the cap refuses the file.
// One pass over the file: only a span of more characters than the cap's attributes could
// fill is looked at closely, and references are looked for only in a file that declares
// entities. Files in UTF-16 or UTF-32 are looked at in their characters.
#include "platform/svg/SVGXml.h"

#include <QByteArray>
#include <QString>

namespace svg {

// Why the file is refused before it is read; empty when the reader may read it.
QString refusalBeforeReading(const QByteArray& bytes, const XmlLimits& limits);

// The budget of characters that a file's attribute values and text may expand to.
qint64 expandedCharacterBudget(qint64 fileBytes, const XmlLimits& limits);

} // namespace svg

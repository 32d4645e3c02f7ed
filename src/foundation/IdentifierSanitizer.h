#pragma once
// The one identifier sanitiser. Every name that can reach generated source — layer names,
// image names, animation titles, script property names, binding names, class names — passes
// through it where it enters the model (typing, decoding, pasting, importing) and again when
// code is written, so a document from someone else can never put text of its own into the
// user's source or a file name outside the chosen folder.
//
// An identifier is ASCII letters, digits and "_", starts with a letter, and is not a keyword
// (or literal name such as "self", "nil", "true") of C, Objective-C, Swift or C#. Such a name
// is also a safe single file-name component.
#include <QString>
#include <QStringList>

#include <functional>

bool isValidIdentifier(const QString& name);
// Keywords and reserved names of the four languages the generator can write (case-sensitive).
bool isReservedIdentifier(const QString& name);

// The name made valid:
// - letters with accents lose them ("Étoile" → "Etoile"); every other character that is not
//   an ASCII letter, digit or "_" is dropped (blanks, quotes, backslashes, "/", line breaks,
//   letters of other scripts);
// - a name that no longer starts with a letter gets `fallback` in front ("3D" → "layer3D");
// - nothing left gives `fallback` itself;
// - a reserved word gets "_" appended ("class" → "class_").
// `fallback` must itself be valid (callers pass fixed words such as "layer" or "CustomView").
// A valid name comes back unchanged.
QString sanitizedIdentifier(const QString& name, const QString& fallback = QStringLiteral("name"));

// `base` when `isTaken` says it is free, else base2, base3 … (the first free one).
QString uniqueIdentifier(const QString& base, const std::function<bool(const QString&)>& isTaken);

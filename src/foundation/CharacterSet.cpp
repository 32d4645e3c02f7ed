/*
 * Decides membership of a code point from a base rule, an inversion flag and two sets of
 * exceptions that override the rule. The factories and the deriving methods each return a new set
 * and leave the receiver as it was. Texts are split into UTF-32 first, so a character outside the
 * Basic Multilingual Plane counts once instead of as two surrogates.
 */
#include "foundation/CharacterSet.h"

#include <QChar>
#include <QList>

namespace {

std::set<char32_t> codePoints(const QString& text) {
    std::set<char32_t> points;
    for (char32_t c : text.toUcs4())
        points.insert(c);
    return points;
}

} // namespace

CharacterSet CharacterSet::alphanumericCharacterSet() {
    CharacterSet set;
    set.rule_ = Rule::Alphanumeric;
    return set;
}

CharacterSet CharacterSet::characterSetWithCharactersInString(const QString& characters) {
    CharacterSet set;
    set.added_ = codePoints(characters);
    return set;
}

CharacterSet CharacterSet::invertedSet() const {
    CharacterSet set = *this;
    set.inverted_ = !inverted_;
    // Additions and removals swap roles under inversion.
    std::swap(set.added_, set.removed_);
    return set;
}

CharacterSet CharacterSet::addingCharactersInString(const QString& characters) const {
    CharacterSet set = *this;
    for (char32_t c : codePoints(characters)) {
        set.removed_.erase(c);
        set.added_.insert(c);
    }
    return set;
}

CharacterSet CharacterSet::removingCharactersInString(const QString& characters) const {
    CharacterSet set = *this;
    for (char32_t c : codePoints(characters)) {
        // Without this erase a character added earlier would stay a member, because
        // characterIsMember looks at added_ before removed_.
        set.added_.erase(c);
        set.removed_.insert(c);
    }
    return set;
}

bool CharacterSet::characterIsMember(char32_t c) const {
    if (added_.count(c))
        return true;
    if (removed_.count(c))
        return false;
    bool inRule = false;
    if (rule_ == Rule::Alphanumeric)
        inRule = QChar::isLetterOrNumber(c) || QChar::isMark(c);
    // Inequality acts as exclusive or: in an inverted alphanumeric set 'a' gives true != true,
    // hence false, and '-' gives true.
    return inRule != inverted_;
}

bool CharacterSet::intersectsString(const QString& text) const {
    for (char32_t c : text.toUcs4()) {
        if (characterIsMember(c))
            return true;
    }
    return false;
}

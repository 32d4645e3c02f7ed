#pragma once
// A set of Unicode characters given by a rule (alphanumerics: letters, marks and numbers in
// every script) plus explicit additions and removals, and its inverse.
#include <QString>

#include <set>

class CharacterSet {
public:
    static CharacterSet alphanumericCharacterSet();
    // Exactly the characters of the text.
    static CharacterSet characterSetWithCharactersInString(const QString& characters);

    CharacterSet invertedSet() const;
    // The set with these characters added or removed.
    CharacterSet addingCharactersInString(const QString& characters) const;
    CharacterSet removingCharactersInString(const QString& characters) const;

    bool characterIsMember(char32_t c) const;
    // True when any character (code point) of the text is a member.
    bool intersectsString(const QString& text) const;

private:
    enum class Rule { None, Alphanumeric };
    Rule rule_ = Rule::None;
    bool inverted_ = false;
    std::set<char32_t> added_;
    std::set<char32_t> removed_;
};

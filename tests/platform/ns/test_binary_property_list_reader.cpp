// BinaryPropertyListReader: objects read where they lie, each form checked against the bytes
// (the common small forms on the inline path, the others in full).
#include "platform/ns/BinaryPropertyListReader.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace {

using Reader = ns::BinaryPropertyListReader;
using Type = Reader::Type;

// A property list of one object made of `body` (its marker and payload), followed by `room`
// filler objects' bytes, the one-byte offset table and the trailer: the object's payload may
// reach no further than the offset table.
QByteArray oneObject(const std::vector<unsigned char>& body) {
    // The header takes 8 bytes, so the object starts at offset 8. For the body {0x10, 0x07} the
    // offset table is then at 10, the trailer at 11, and the whole list is 43 bytes long.
    QByteArray bytes("bplist00");
    for (unsigned char c : body)
        bytes.append(char(c));
    const std::uint64_t tableOffset = std::uint64_t(bytes.size());
    bytes.append(char(8)); // the object's offset
    // Starting from zeros leaves the top object index at 0 without writing it. The last eight
    // bytes take the table offset with the highest byte first, so an offset of 10 ends up in
    // trailer[31].
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = 1; // one object
    // top object 0
    for (int i = 0; i < 8; ++i)
        trailer[24 + i] = char((tableOffset >> (8 * (7 - i))) & 0xFF);
    return bytes + trailer;
}

// One row of the table: the object's bytes and what the reader must report for them. For text,
// data and collections count is the number of units, bytes, elements or key-value pairs, and 0
// otherwise; for numbers and references width is their size in bytes. Rows of type Invalid have
// neither field checked.
struct Case {
    const char* what;
    std::vector<unsigned char> body;
    Type type;
    std::uint64_t count;
    int width;
};

TEST(BinaryPropertyListReaderTest, EachFormIsReadOrRefusedByItsBytes) {
    // The low half of a number's marker is a power of two: 0x13 means 1 << 3 = 8 bytes. The rows
    // "past the objects" claim more than the body holds: 0x12 needs 4 bytes but has 2, and 0xD2
    // needs two keys and two values but has two references in all.
    const Case cases[] = {
        {"a reference", {0x80, 0x05}, Type::Uid, 0, 1},
        {"a two-byte reference", {0x81, 0x01, 0x02}, Type::Uid, 0, 2},
        {"a reference past the objects", {0x81, 0x01}, Type::Invalid, 0, 0},
        {"a one-byte integer", {0x10, 0x07}, Type::Integer, 0, 1},
        {"an eight-byte integer", {0x13, 0, 0, 0, 0, 0, 0, 0, 9}, Type::Integer, 0, 8},
        {"a sixteen-byte integer", {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, Type::Integer, 0, 16},
        {"an integer past the objects", {0x12, 0, 0}, Type::Invalid, 0, 0},
        {"an integer of a width the format has not", {0x15, 0}, Type::Invalid, 0, 0},
        {"a four-byte real", {0x22, 0x3F, 0x80, 0, 0}, Type::Real, 0, 4},
        {"an eight-byte real", {0x23, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, Type::Real, 0, 8},
        {"a real past the objects", {0x23, 0x3F, 0xF0}, Type::Invalid, 0, 0},
        {"a two-byte real", {0x21, 0, 0}, Type::Invalid, 0, 0},
        {"short text", {0x53, 'a', 'b', 'c'}, Type::AsciiString, 3, 1},
        {"empty text", {0x50}, Type::AsciiString, 0, 1},
        {"short text past the objects", {0x55, 'a', 'b'}, Type::Invalid, 0, 0},
        {"text with a counted length", {0x5F, 0x10, 0x02, 'a', 'b'}, Type::AsciiString, 2, 1},
        {"text with a two-byte length", {0x5F, 0x11, 0x00, 0x02, 'a', 'b'}, Type::AsciiString, 2, 1},
        {"counted text past the objects", {0x5F, 0x10, 0x05, 'a'}, Type::Invalid, 0, 0},
        {"text whose length is cut off", {0x5F, 0x10}, Type::Invalid, 0, 0},
        {"text whose length is no integer", {0x5F, 0x50, 'a'}, Type::Invalid, 0, 0},
        {"an array", {0xA2, 0x00, 0x00}, Type::Array, 2, 1},
        {"an array past the objects", {0xA3, 0x00}, Type::Invalid, 0, 0},
        {"a dictionary", {0xD1, 0x00, 0x00}, Type::Dict, 1, 1},
        {"a dictionary past the objects", {0xD2, 0x00, 0x00}, Type::Invalid, 0, 0},
        {"a counted dictionary", {0xDF, 0x10, 0x01, 0x00, 0x00}, Type::Dict, 1, 1},
        {"a set", {0xC1, 0x00}, Type::Set, 1, 1},
        {"data", {0x42, 0x01, 0x02}, Type::Data, 2, 1},
        {"UTF-16 text", {0x61, 0x00, 'x'}, Type::Utf16String, 1, 1},
        {"true", {0x09}, Type::Bool, 0, 1},
        {"a marker the format has not", {0x70}, Type::Invalid, 0, 0},
    };
    for (const Case& c : cases) {
        // The reader hands out pointers into this array, so it has to outlive the object read
        // below.
        const QByteArray bytes = oneObject(c.body);
        Reader reader;
        QString why;
        // Opening must succeed even for the bad bodies, since the header, table and trailer around
        // them are well formed; the refusal is expected from object(0).
        ASSERT_TRUE(reader.open(bytes, &why)) << c.what << ": " << why.toStdString();
        const Reader::Object o = reader.object(0);
        EXPECT_EQ(o.type, c.type) << c.what;
        if (c.type == Type::Invalid)
            continue;
        EXPECT_EQ(o.count, c.count) << c.what;
        EXPECT_EQ(o.width, c.width) << c.what;
        if (c.type == Type::Bool)
            continue; // its value is in its marker
        // Finds how many bytes come before the payload. A low half of 0xF means the length follows
        // as an integer with its own marker: 0x5F 0x10 gives 2 + 1 = 3 bytes and 0x5F 0x11 gives 2
        // + 2 = 4. Otherwise the marker alone comes first. Markers with a high half of 0 carry no
        // length and are left out.
        const int counted = c.body[0] >> 4 != 0 && (c.body[0] & 0xF) == 0xF ? 2 + (1 << (c.body[1] & 0xF)) : 1;
        EXPECT_EQ(o.payload, reinterpret_cast<const unsigned char*>(bytes.constData()) + 8 + counted) << c.what;
    }
}

TEST(BinaryPropertyListReaderTest, ObjectsBeyondTheTableAreInvalid) {
    const QByteArray bytes = oneObject({0x10, 0x07});
    Reader reader;
    QString why;
    ASSERT_TRUE(reader.open(bytes, &why));
    EXPECT_EQ(reader.object(1).type, Type::Invalid);
    // The largest index matters because adding 1 to it wraps to 0, so a bounds check written that
    // way would let it through.
    EXPECT_EQ(reader.object(~std::uint64_t(0)).type, Type::Invalid);
    EXPECT_EQ(Reader::integerValue(reader.object(0)), 7);
}

} // namespace

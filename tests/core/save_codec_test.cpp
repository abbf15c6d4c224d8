/*
 * Checks the codec that turns a SaveRecord into a .NET BinaryFormatter stream and back, its JSON
 * form, the atomic file writer, and the command-line tool built on them. Small helpers each return
 * the bytes of one stream record, and Cat joins them into whole streams, so a test can spell out
 * an expected layout or swap a single piece. Records refer to each other by id, so the numbers
 * passed to the helpers must agree within a stream. Decoding is tested on accepted variants, on
 * every shortened prefix, and on damaged or foreign streams.
 */
#include "core/save_codec.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/save_tool.h"

// Failure messages show records as their JSON dump.
static void PrintTo(const SaveRecord& record, std::ostream* out) {
  *out << SaveRecordToJson(record);
}

namespace {

using Bytes = std::vector<uint8_t>;

// ---- A small builder for hand-made NRBF streams --------------------------------------------

constexpr const char* kLibrary = "Shellwalk, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// This name has 127 characters, the most that a one-byte length prefix can hold. One more
// character would make the prefix two bytes long.
constexpr const char* kStringList =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr const char* kAchievementList =
    "System.Collections.Generic.List`1[[PlayerData+AchIDs, Shellwalk, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null]]";

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) Append(out, part);
  return out;
}

Bytes U8(uint8_t value) {
  return {value};
}

// Writes the low byte first. The unsigned copy keeps the shifts well defined for negative values
// such as the -1 in the header.
Bytes I32(int32_t value) {
  const auto bits = uint32_t(value);
  return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// The length comes first in groups of seven bits, lowest group first, with the top bit set on each
// byte that has another after it. A length of 200 gives C8 01, and 20000 gives A0 9C 01. It counts
// bytes, not characters, which matters for non-ASCII text.
Bytes Str(std::string_view text) {
  Bytes out;
  auto length = uint32_t(text.size());
  while (length >= 0x80) {
    out.push_back(uint8_t(length | 0x80));
    length >>= 7;
  }
  out.push_back(uint8_t(length));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Seventeen bytes: the record type, the id of the root object, a header id, and the format version
// 1.0. The root id is a parameter so that tests can put the root elsewhere or name one that does
// not exist.
Bytes Header(int32_t root = 1) {
  return Cat({U8(0x00), I32(root), I32(-1), I32(1), I32(0)});
}
// Class records name their library by this id, so it has to match the library argument of the
// other helpers, which defaults to 2 as well.
Bytes Library(int32_t id = 2, std::string_view name = kLibrary) {
  return Cat({U8(0x0C), I32(id), Str(name)});
}
Bytes End() {
  return U8(0x0B);
}
// Stands where the object itself could stand. The object may come later in the stream, as the
// lists do after the root.
Bytes Ref(int32_t id) {
  return Cat({U8(0x09), I32(id)});
}
Bytes Null() {
  return U8(0x0A);
}
// One record fills several array slots. The count is a single byte here, while Nulls takes a full
// 32-bit number for longer runs.
Bytes Nulls256(uint8_t count) {
  return {0x0D, count};
}
Bytes Nulls(int32_t count) {
  return Cat({U8(0x0E), I32(count)});
}
// A string is an object with its own id, so a later or earlier slot can refer to it instead of
// repeating the text.
Bytes Text(int32_t id, std::string_view text) {
  return Cat({U8(0x06), I32(id), Str(text)});
}

// The root PlayerData record with full member information; its list members are references.
Bytes Root(int32_t id, int32_t names, int32_t scrolls, int32_t storyCount, int32_t achievements,
           std::string_view stringList = kStringList,
           std::string_view achievementList = kAchievementList, int32_t library = 2) {
  // After the member names come one type code for each member, then the extra type details in the
  // same order: a class name for each of the three lists and the code 8 for the 32-bit storyCount.
  // The library id and the member values follow, and the values must keep the order of the names.
  return Cat({U8(0x05), I32(id), Str("PlayerData"), I32(4), Str("names"), Str("scrollID"),
              Str("storyCount"), Str("achievements"), Bytes{3, 3, 0, 3}, Str(stringList),
              Str(stringList), U8(8), Str(achievementList), I32(library), Ref(names), Ref(scrolls),
              I32(storyCount), Ref(achievements)});
}

// _version is 0, as the game writes it; the formatter's own files carry other values.
Bytes ListValues(int32_t items, int32_t size) {
  return Cat({Ref(items), I32(size), I32(0)});
}

// A list is stored as an object with three members, and its entries sit in a separate array that
// it refers to. This form carries the full description, so other lists can borrow it. It has no
// library id, because the list class belongs to the system.
Bytes StringList(int32_t id, int32_t items, int32_t size, std::string_view typeName = kStringList) {
  return Cat({U8(0x04), I32(id), Str(typeName), I32(3), Str("_items"), Str("_size"),
              Str("_version"), Bytes{6, 0, 0, 8, 8}, ListValues(items, size)});
}

// Takes its class description from the earlier object whose id is given as meta, so only the
// values follow. That object must be of the same class.
Bytes ListWithId(int32_t id, int32_t meta, int32_t items, int32_t size) {
  return Cat({U8(0x01), I32(id), I32(meta), ListValues(items, size)});
}

// Differs from StringList in the type of _items: an array of a class from the game's own library,
// so the array's type name is followed by a library id.
Bytes AchievementList(int32_t id, int32_t items, int32_t size, int32_t library = 2,
                      std::string_view typeName = kAchievementList) {
  return Cat({U8(0x04), I32(id), Str(typeName), I32(3), Str("_items"), Str("_size"),
              Str("_version"), Bytes{4, 0, 0}, Str("PlayerData+AchIDs[]"), I32(library),
              Bytes{8, 8}, ListValues(items, size)});
}

// The entries must fill exactly the given length, where a null run counts for as many slots as it
// stands for. The helper does not check this, which lets tests build wrong arrays on purpose.
Bytes StringArray(int32_t id, int32_t length, const Bytes& entries) {
  return Cat({U8(0x11), I32(id), I32(length), entries});
}

Bytes ObjectArray(int32_t id, int32_t length, const Bytes& entries) {
  return Cat({U8(0x10), I32(id), I32(length), entries});
}

// AchIDs[] the way the formatter writes a typed class array.
Bytes EnumArray(int32_t id, int32_t length, const Bytes& entries, int32_t library = 2) {
  // States its shape before the entries: a plain array kind, one dimension, and its length, then
  // the element class and that class's library.
  return Cat({U8(0x07), I32(id), U8(0), I32(1), I32(length), U8(4), Str("PlayerData+AchIDs"),
              I32(library), entries});
}

// An enum value is an object too, with one 32-bit member named value__. The first one in a stream
// needs this full form, and later ones can use EnumWithId with its id as meta.
Bytes EnumFull(int32_t id, int32_t value, int32_t library = 2) {
  return Cat({U8(0x05), I32(id), Str("PlayerData+AchIDs"), I32(1), Str("value__"), U8(0), U8(8),
              I32(library), I32(value)});
}

Bytes EnumWithId(int32_t id, int32_t meta, int32_t value) {
  return Cat({U8(0x01), I32(id), I32(meta), I32(value)});
}

// names {World_1:1, World_1:2}, scrollID {11}, storyCount 2, achievements {ACH_10, ACH_01}.
Bytes Standard() {
  // The ids are root 1, library 2, lists 3 to 5, arrays 6 to 8, strings 9 to 11 and enums 12 and
  // 13. The damage tests look for these exact pieces by their bytes, so a change here has to be
  // repeated there.
  return Cat({Header(), Library(), Root(1, 3, 4, 2, 5), StringList(3, 6, 2), ListWithId(4, 3, 7, 1),
              AchievementList(5, 8, 2),
              StringArray(6, 2, Cat({Text(9, "World_1:1"), Text(10, "World_1:2")})),
              StringArray(7, 1, Text(11, "11")),
              EnumArray(8, 2, Cat({EnumFull(12, 9), EnumWithId(13, 12, 0)})), End()});
}

SaveRecord StandardRecord() {
  return {{"World_1:1", "World_1:2"}, {"11"}, 2, {9, 0}};
}

// Eight worlds of nine levels give 72 level names and 72 scroll ids, from "11" to "89", and every
// achievement is held. The stream is long enough to give the truncation test many different
// cutting points.
SaveRecord FullRecord() {
  SaveRecord record;
  for (int world = 1; world <= 8; ++world) {
    for (int level = 1; level <= 9; ++level) {
      record.names.push_back("World_" + std::to_string(world) + ":" + std::to_string(level));
      record.scrollID.push_back(std::to_string(world) + std::to_string(level));
    }
  }
  record.storyCount = 8;
  for (int32_t ach = 0; ach < kAchievementCount; ++ach) record.achievements.push_back(ach);
  return record;
}

Bytes FromHex(std::string_view hex) {
  Bytes out;
  // Takes two digits at a time. The compiler has already joined the literal's lines, so the line
  // breaks in the dump do not matter. A single digit left at the end would be ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Written by the .NET BinaryFormatter (Mono) for names World_1:1..World_1:5, scrollID {11, 13},
// storyCount 2, achievements {ACH_10, ACH_01, ACH_05}: lists of capacity 8 and 4, string
// slots padded with a null run, the spare enum slot holding 0, inline enums with negative ids.
constexpr std::string_view kFormatterTypical =
    "0001000000ffffffff01000000000000000c02000000405368656c6c77616c6b2c2056657273696f6e3d302e302e30"
    "2e"
    "302c2043756c747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6e756c6c05010000000a506c"
    "61"
    "7965724461746104000000056e616d6573087363726f6c6c49440a73746f7279436f756e740c616368696576656d65"
    "6e"
    "7473030300037f53797374656d2e436f6c6c656374696f6e732e47656e657269632e4c69737460315b5b5379737465"
    "6d"
    "2e537472696e672c206d73636f726c69622c2056657273696f6e3d342e302e302e302c2043756c747572653d6e6575"
    "74"
    "72616c2c205075626c69634b6579546f6b656e3d623737613563353631393334653038395d5d7f53797374656d2e43"
    "6f"
    "6c6c656374696f6e732e47656e657269632e4c69737460315b5b53797374656d2e537472696e672c206d73636f726c"
    "69"
    "622c2056657273696f6e3d342e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b657954"
    "6f"
    "6b656e3d623737613563353631393334653038395d5d087853797374656d2e436f6c6c656374696f6e732e47656e65"
    "72"
    "69632e4c69737460315b5b506c61796572446174612b4163684944732c205368656c6c77616c6b2c2056657273696f"
    "6e"
    "3d302e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6e756c6c5d"
    "5d"
    "020000000903000000090400000002000000090500000004030000007f53797374656d2e436f6c6c656374696f6e73"
    "2e"
    "47656e657269632e4c69737460315b5b53797374656d2e537472696e672c206d73636f726c69622c2056657273696f"
    "6e"
    "3d342e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6237376135"
    "63"
    "353631393334653038395d5d03000000065f6974656d73055f73697a65085f76657273696f6e060000080809060000"
    "00"
    "05000000050000000104000000030000000907000000020000000200000004050000007853797374656d2e436f6c6c"
    "65"
    "6374696f6e732e47656e657269632e4c69737460315b5b506c61796572446174612b4163684944732c205368656c6c"
    "77"
    "616c6b2c2056657273696f6e3d302e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b65"
    "79"
    "546f6b656e3d6e756c6c5d5d03000000065f6974656d73055f73697a65085f76657273696f6e04000013506c617965"
    "72"
    "446174612b4163684944735b5d02000000080809080000000300000003000000110600000008000000060900000009"
    "57"
    "6f726c645f313a31060a00000009576f726c645f313a32060b00000009576f726c645f313a33060c00000009576f72"
    "6c"
    "645f313a34060d00000009576f726c645f313a350d03110700000004000000060e000000023131060f000000023133"
    "0d"
    "0207080000000001000000040000000411506c61796572446174612b4163684944730200000005f0ffffff11506c61"
    "79"
    "6572446174612b416368494473010000000776616c75655f5f0008020000000900000001effffffff0ffffff000000"
    "00"
    "01eefffffff0ffffff0400000001edfffffff0ffffff000000000b";

// ---- Encoding and decoding -------------------------------------------------------------------

TEST(SaveCodec, RoundTripsRecords) {
  // The edge values are an empty record, an empty string as a list entry, both ends of the 32-bit
  // range for storyCount, and 16, the highest achievement value. A round trip cannot notice a
  // mistake that the encoder and decoder share, so the next two tests compare with fixed bytes.
  const SaveRecord records[] = {
      {},
      StandardRecord(),
      FullRecord(),
      // Non-ASCII text and length prefixes of two and three bytes.
      {{"W\xC3\xB6rld_\xC3\xBC:1", std::string(200, 'a'), std::string(20000, 'b')},
       {""},
       INT32_MIN,
       {16}},
      {{}, {}, INT32_MAX, {}},
  };
  for (const SaveRecord& record : records) {
    const DecodeResult result = DecodeSaveRecord(EncodeSaveRecord(record));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.record, record);
  }
}

// Compares byte for byte. After the arrays 6 to 8 the entry ids go on in the order of writing:
// string 9, string 10, enum 11. The arrays are exactly as long as their counts, without spare
// slots.
TEST(SaveCodec, WritesTheFormatterLayout) {
  const SaveRecord record{{"World_1:1"}, {"11"}, 2, {9}};
  const Bytes expected =
      Cat({Header(), Library(), Root(1, 3, 4, 2, 5), StringList(3, 6, 1), ListWithId(4, 3, 7, 1),
           AchievementList(5, 8, 1), StringArray(6, 1, Text(9, "World_1:1")),
           StringArray(7, 1, Text(10, "11")), EnumArray(8, 1, EnumFull(11, 9)), End()});
  EXPECT_EQ(EncodeSaveRecord(record), expected);
}

TEST(SaveCodec, ReadsWhatTheFormatterWrites) {
  const DecodeResult result = DecodeSaveRecord(FromHex(kFormatterTypical));
  ASSERT_TRUE(result.ok) << result.error;
  // The dump has four achievement slots holding 9, 0, 4 and a spare 0, with a count of 3. The 0
  // inside the count is a real ACH_01 and must be kept, while the last one must not add a second.
  const SaveRecord expected{{"World_1:1", "World_1:2", "World_1:3", "World_1:4", "World_1:5"},
                            {"11", "13"},
                            2,
                            {9, 0, 4}};
  EXPECT_EQ(result.record, expected);
}

struct VariantCase {
  const char* what;
  Bytes stream;
  SaveRecord expected;
};

TEST(SaveCodec, AcceptsEveryEncodingOfTheRecord) {
  // Each stream is valid but differs from the encoder's own output. In the one with shared
  // strings, the first slot refers to id 11, which is written only in the next array, so
  // references can be resolved only once the later records are known. In the padded one, four
  // strings and nulls of 1, 2 and 1 fill the eight slots.
  const VariantCase cases[] = {
      {"the standard layout", Standard(), StandardRecord()},
      {"ids out of order, referenced objects before and after the root in any order",
       Cat({Header(70), Library(9),
            EnumArray(31, 2, Cat({EnumFull(-5, 9, 9), EnumWithId(-6, -5, 0)}), 9),
            StringArray(40, 1, Text(12, "11")), StringList(55, 40, 1),
            Root(70, 60, 55, 2, 20, kStringList, kAchievementList, 9),
            AchievementList(20, 31, 2, 9), ListWithId(60, 55, 41, 2),
            StringArray(41, 2, Cat({Text(100, "World_1:1"), Text(13, "World_1:2")})), End()}),
       StandardRecord()},
      {"full class information repeated instead of shared",
       Cat({Header(), Library(), Root(1, 3, 4, 2, 5), StringList(3, 6, 2), StringList(4, 7, 1),
            AchievementList(5, 8, 2),
            StringArray(6, 2, Cat({Text(9, "World_1:1"), Text(10, "World_1:2")})),
            StringArray(7, 1, Text(11, "11")),
            EnumArray(8, 2, Cat({EnumFull(12, 9), EnumFull(13, 0)})), End()}),
       StandardRecord()},
      {"strings written once and referenced, also forwards and across lists",
       Cat({Header(), Library(), Root(1, 3, 4, 0, 5), StringList(3, 6, 3), ListWithId(4, 3, 7, 2),
            AchievementList(5, 8, 0),
            StringArray(6, 3, Cat({Ref(11), Text(9, "World_1:1"), Ref(9)})),
            StringArray(7, 2, Cat({Text(11, "21"), Ref(9)})), EnumArray(8, 0, {}), End()}),
       {{"21", "World_1:1", "World_1:1"}, {"21", "World_1:1"}, 0, {}}},
      {"capacity 8 with 4 entries, padded with every kind of null record",
       Cat({Header(), Library(), Root(1, 3, 4, 1, 5), StringList(3, 6, 4), ListWithId(4, 3, 7, 4),
            AchievementList(5, 8, 1),
            StringArray(6, 8,
                        Cat({Text(9, "a"), Text(10, "b"), Text(11, "c"), Text(12, "d"), Null(),
                             Nulls256(2), Null()})),
            StringArray(
                7, 8, Cat({Text(13, "1"), Text(14, "2"), Text(15, "3"), Text(16, "4"), Nulls(4)})),
            EnumArray(8, 4, Cat({EnumFull(17, 3), Null(), Nulls256(1), Nulls(1)})), End()}),
       {{"a", "b", "c", "d"}, {"1", "2", "3", "4"}, 1, {3}}},
      {"zero enum values past the count grant nothing",
       Cat({Header(), Library(), Root(1, 3, 4, 0, 5), StringList(3, 6, 0), ListWithId(4, 3, 7, 0),
            AchievementList(5, 8, 1), StringArray(6, 0, {}), StringArray(7, 4, Nulls(4)),
            EnumArray(8, 4,
                      Cat({EnumFull(9, 5), EnumWithId(10, 9, 0), EnumWithId(11, 9, 0),
                           EnumWithId(12, 9, 0)})),
            End()}),
       {{}, {}, 0, {5}}},
      {"another library name and other generic-list type names",
       Cat({Header(),
            Library(2,
                    "Assembly-CSharp, Version=1.2.3.4, Culture=neutral, "
                    "PublicKeyToken=null"),
            Root(1, 3, 4, 2, 5, "System.Collections.Generic.List`1[[System.String]]",
                 "List<AchIDs>"),
            StringList(3, 6, 2, "System.Collections.Generic.List`1[[System.String]]"),
            ListWithId(4, 3, 7, 1), AchievementList(5, 8, 2, 2, "List<AchIDs>"),
            StringArray(6, 2, Cat({Text(9, "World_1:1"), Text(10, "World_1:2")})),
            StringArray(7, 1, Text(11, "11")),
            EnumArray(8, 2, Cat({EnumFull(12, 9), EnumWithId(13, 12, 0)})), End()}),
       StandardRecord()},
      {"object arrays, and a library record just before the record that needs it",
       Cat({Header(), Library(), Root(1, 3, 4, 2, 5), StringList(3, 6, 2), ListWithId(4, 3, 7, 1),
            AchievementList(5, 8, 2),
            ObjectArray(6, 2, Cat({Text(9, "World_1:1"), Text(10, "World_1:2")})),
            ObjectArray(7, 1, Text(11, "11")),
            ObjectArray(8, 2,
                        Cat({Library(4, "Other"), EnumFull(12, 9, 4), EnumWithId(13, 12, 0)})),
            End()}),
       StandardRecord()},
  };
  for (const VariantCase& c : cases) {
    const DecodeResult result = DecodeSaveRecord(c.stream);
    ASSERT_TRUE(result.ok) << c.what << ": " << result.error;
    EXPECT_EQ(result.record, c.expected) << c.what;
  }
}

TEST(SaveCodec, EveryTruncationFailsCleanly) {
  const Bytes streams[] = {Standard(), EncodeSaveRecord(FullRecord()), FromHex(kFormatterTypical)};
  for (const Bytes& stream : streams) {
    // Tries every length from 0 up to one byte short of the full stream. Even losing only the end
    // record must count as a failure.
    for (size_t size = 0; size < stream.size(); ++size) {
      const DecodeResult result = DecodeSaveRecord(std::span(stream.data(), size));
      ASSERT_FALSE(result.ok) << "prefix of " << size << " bytes";
      // A cut-off file is damage and not another kind of data. Callers treat the two differently,
      // so the flag must stay off wherever the cut falls.
      EXPECT_FALSE(result.notPlayerData) << "prefix of " << size << " bytes";
      EXPECT_FALSE(result.error.empty());
    }
  }
}

// The standard stream with one piece swapped for another.
Bytes Replace(const Bytes& stream, const Bytes& from, const Bytes& to) {
  // Changes only the first match. A piece that is not found fails the test at once; otherwise a
  // case could go on with an undamaged stream and mislead.
  Bytes out = stream;
  const auto at = std::search(out.begin(), out.end(), from.begin(), from.end());
  EXPECT_NE(at, out.end()) << "piece not found";
  if (at == out.end()) return out;
  // The position is kept as a number because erasing and inserting make the iterator invalid.
  const auto offset = at - out.begin();
  out.erase(at, at + from.size());
  out.insert(out.begin() + offset, to.begin(), to.end());
  return out;
}

struct BadCase {
  const char* what;
  Bytes stream;
  const char* error;  // a part of the expected reason
};

TEST(SaveCodec, RejectsDamagedStreams) {
  const Bytes standard = Standard();
  // Must be byte for byte the pieces that Standard builds, or Replace will not find them.
  const Bytes names = StringArray(6, 2, Cat({Text(9, "World_1:1"), Text(10, "World_1:2")}));
  const Bytes enums = EnumArray(8, 2, Cat({EnumFull(12, 9), EnumWithId(13, 12, 0)}));
  // A hundred arrays of one slot, each inside the one before, with ids 100 to 199 and a null in
  // the innermost. All are well formed, so only a limit on the depth can reject them.
  Bytes deep;
  for (int i = 0; i < 100; ++i) Append(deep, Cat({U8(0x10), I32(100 + i), I32(1)}));
  Append(deep, Null());
  // Each row breaks one rule and names part of the reason it must give, so that a stream cannot
  // pass by failing for some other cause. The length bytes FF FF FF FF 07 mean 2147483647, a valid
  // number but longer than the input, while 0F at the end sets a 32nd bit and is refused as a
  // length. A count of 3 on an array of 2 is above the capacity.
  const BadCase cases[] = {
      {"empty input", {}, "end of file"},
      {"not a stream at all", {'h', 'e', 'l', 'l', 'o'}, "header"},
      {"another format version",
       Replace(standard, Header(), Cat({U8(0), I32(1), I32(-1), I32(2), I32(0)})), "version"},
      {"data after the end", Cat({standard, U8(0)}), "after the end"},
      {"string longer than the file",
       Cat({Header(), U8(0x0C), I32(2), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, Str("x")}),
       "end of file"},
      {"string length over 31 bits",
       Cat({Header(), U8(0x0C), I32(2), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}), "string length"},
      {"huge array length",
       Cat({Header(), Library(), StringArray(6, INT32_MAX, Text(9, "World_1:1"))}), "end of file"},
      {"huge null run", Replace(standard, names, StringArray(6, 2, Nulls(INT32_MAX))), "null run"},
      {"huge member count",
       Cat({Header(), Library(), U8(0x05), I32(1), Str("PlayerData"), I32(INT32_MAX)}),
       "member count"},
      {"negative array length", Replace(standard, names, StringArray(6, -1, {})), "negative"},
      {"reference to a missing list", Replace(standard, Root(1, 3, 4, 2, 5), Root(1, 99, 4, 2, 5)),
       "missing object 99"},
      {"reference to a missing string",
       Replace(standard, names, StringArray(6, 2, Cat({Text(9, "World_1:1"), Ref(77)}))),
       "missing object 77"},
      {"shared class information that does not exist",
       Replace(standard, ListWithId(4, 3, 7, 1), ListWithId(4, 42, 7, 1)), "class information"},
      {"missing library", Replace(standard, Library(), Library(3)), "missing library 2"},
      {"missing root", Replace(standard, Header(), Header(42)), "root object 42"},
      {"duplicate object id",
       Replace(standard, names,
               StringArray(6, 2, Cat({Text(9, "World_1:1"), Text(9, "World_1:2")}))),
       "duplicate object id 9"},
      {"duplicate library id", Replace(standard, Library(), Cat({Library(), Library()})),
       "duplicate library"},
      {"list that is the record itself",
       Replace(standard, Root(1, 3, 4, 2, 5), Root(1, 1, 4, 2, 5)), "names is not a list"},
      {"list whose entries are the list",
       Replace(standard, StringList(3, 6, 2), StringList(3, 3, 2)), "no entry array"},
      {"entry that refers to its own array",
       Replace(standard, names, StringArray(6, 2, Cat({Text(9, "World_1:1"), Ref(6)}))),
       "not a string"},
      {"records nested without end",
       Replace(standard, names, Cat({U8(0x10), I32(6), I32(2), deep, Text(9, "x")})),
       "nested too deeply"},
      {"count above the capacity", Replace(standard, StringList(3, 6, 2), StringList(3, 6, 3)),
       "more entries"},
      {"negative count", Replace(standard, StringList(3, 6, 2), StringList(3, 6, -1)), "bad _size"},
      {"null entry within the count",
       Replace(standard, names, StringArray(6, 2, Cat({Text(9, "World_1:1"), Null()}))),
       "not a string"},
      {"text that is not UTF-8", Replace(standard, Text(10, "World_1:2"), Text(10, "World\xC3(")),
       "UTF-8"},
      {"achievement value 17", Replace(standard, EnumWithId(13, 12, 0), EnumWithId(13, 12, 17)),
       "unknown value 17"},
      {"achievement value -1", Replace(standard, EnumWithId(13, 12, 0), EnumWithId(13, 12, -1)),
       "unknown value -1"},
      {"achievements held as strings",
       Replace(standard, enums, StringArray(8, 2, Cat({Text(12, "ACH_10"), Text(13, "ACH_01")}))),
       "not an AchIDs"},
      {"record without type information",
       Replace(standard, StringList(3, 6, 2), Cat({U8(0x02), I32(3), Str("List"), I32(0)})),
       "without member types"},
      {"unknown record type", Cat({Bytes(standard.begin(), standard.end() - 1), U8(0x2A), End()}),
       "record type 42"},
      {"a member missing",
       Cat({Header(), Library(), U8(0x05), I32(1), Str("PlayerData"), I32(1), Str("storyCount"),
            U8(0), U8(8), I32(2), I32(0), End()}),
       "other members"},
  };
  for (const BadCase& c : cases) {
    const DecodeResult result = DecodeSaveRecord(c.stream);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_FALSE(result.notPlayerData) << c.what;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.what << ": " << result.error;
    // Several of these streams are sound up to their last part. The record must still come back
    // empty, so that nobody picks up half of a save.
    EXPECT_EQ(result.record, SaveRecord{}) << c.what;
  }
}

TEST(SaveCodec, TellsAnotherRootFromDamage) {
  // Both streams are well formed and complete. Only the root differs, a class with other members
  // in one and a bare string in the other, which is why the flag is set here although it stays off
  // for damage.
  const Bytes otherClass =
      Cat({Header(), Library(), U8(0x05), I32(1), Str("OtherData"), I32(2), Str("title"),
           Str("count"), Bytes{1, 0, 8}, I32(2), Text(3, "not a save"), I32(3), End()});
  const Bytes rootString = Cat({Header(), Text(1, "hello"), End()});
  for (const Bytes& stream : {otherClass, rootString}) {
    const DecodeResult result = DecodeSaveRecord(stream);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.notPlayerData) << result.error;
  }
}

// ---- JSON ------------------------------------------------------------------------------------

TEST(SaveJson, DumpsInFieldOrder) {
  // The names count from 1 and the stored values from 0, so 0 is written as ACH_01 and 16 as
  // ACH_17. The exact comparison also fixes the compact form without spaces and the escaped
  // quotes.
  const SaveRecord record{{"World_1:1", "Say \"hi\""}, {"11"}, 3, {0, 16}};
  EXPECT_EQ(SaveRecordToJson(record),
            R"({"names":["World_1:1","Say \"hi\""],"scrollID":["11"],"storyCount":3,)"
            R"("achievements":["ACH_01","ACH_17"]})");
  SaveRecord back;
  std::string error;
  ASSERT_TRUE(SaveRecordFromJson(SaveRecordToJson(record), back, error)) << error;
  EXPECT_EQ(back, record);
}

TEST(SaveJson, MissingFieldsMeanANewRecord) {
  // Starts with filled fields to show that a key absent from the text resets its field: "x" and 5
  // must be gone afterwards and not merged with the new data.
  SaveRecord record{{"x"}, {}, 5, {}};
  std::string error;
  ASSERT_TRUE(SaveRecordFromJson(R"({"scrollID":["11"]})", record, error)) << error;
  EXPECT_EQ(record, (SaveRecord{{}, {"11"}, 0, {}}));
}

TEST(SaveJson, RejectsWhatNoRecordHolds) {
  // The two large numbers lie one step beyond each end of the 32-bit range. Keys are
  // case-sensitive, so "scrollId" is unknown, and achievement names need both digits, so "ACH_1"
  // is refused like the nonexistent "ACH_18".
  const std::pair<const char*, const char*> cases[] = {
      {"{", "parse error"},
      {"[]", "JSON object"},
      {R"({"scrollId":[]})", "unknown key \"scrollId\""},
      {R"({"names":"World_1:1"})", "names must be an array"},
      {R"({"names":[1]})", "names must be an array"},
      {R"({"storyCount":2147483648})", "storyCount"},
      {R"({"storyCount":-2147483649})", "storyCount"},
      {R"({"storyCount":1.5})", "storyCount"},
      {R"({"storyCount":"1"})", "storyCount"},
      {R"({"achievements":["ACH_18"]})", "unknown achievement \"ACH_18\""},
      {R"({"achievements":["ACH_1"]})", "unknown achievement"},
      {R"({"achievements":[0]})", "achievements must be an array"},
  };
  for (const auto& [text, expected] : cases) {
    // Filled beforehand so that the last check can see whether a failed read leaves the caller's
    // record untouched.
    SaveRecord record{{"kept"}, {}, 1, {}};
    std::string error;
    EXPECT_FALSE(SaveRecordFromJson(text, record, error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << ": " << error;
    EXPECT_EQ(record, (SaveRecord{{"kept"}, {}, 1, {}})) << text;
  }
}

// ---- Files -----------------------------------------------------------------------------------

class SaveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "shellwalk-save-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder, so it needs a
    // writable string, and the path is taken only after it has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A file that cannot be opened reads as an empty string, so the tests check existence separately
  // where the difference matters.
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before the next line reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Only a view: the string must live as long as the span is used. A literal passed directly in a
  // call is fine, since its temporary string lasts until the call returns.
  static std::span<const uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }

  std::filesystem::path dir_;
};

TEST_F(SaveFiles, ReplacesAtomicallyAndKeepsThePreviousFile) {
  const std::string path = Path("GameData.dat");
  // An empty result means success and any other text is the reason for the failure. The last
  // argument asks for the previous file to be kept as the backup.
  ASSERT_EQ(WriteFileAtomically(path, AsBytes("first"), true), "");
  EXPECT_EQ(ReadText(path), "first");
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));  // nothing to keep yet

  ASSERT_EQ(WriteFileAtomically(path, AsBytes("second"), true), "");
  ASSERT_EQ(WriteFileAtomically(path, AsBytes("third"), true), "");
  EXPECT_EQ(ReadText(path), "third");
  // The backup is one step behind, so the third write replaces "first" with "second". Writing with
  // false afterwards must leave that backup as it is.
  EXPECT_EQ(ReadText(path + ".bak"), "second");

  ASSERT_EQ(WriteFileAtomically(path, AsBytes("fourth"), false), "");
  EXPECT_EQ(ReadText(path), "fourth");
  EXPECT_EQ(ReadText(path + ".bak"), "second");

  // The two files are the save and its backup; a third would be a temporary file left over from
  // one of the four writes.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 2u) << "no temporary files are left behind";
}

TEST_F(SaveFiles, AFailedWriteLeavesTheOldFile) {
  const std::string path = Path("GameData.dat");
  WriteText(path, "good");
  // A folder already has the temporary name, so the write fails at its first step. The old file
  // must keep its content, and no backup may have been made by then.
  std::filesystem::create_directory(path + ".tmp");  // the temp file cannot be created
  const std::string error = WriteFileAtomically(path, AsBytes("new"), true);
  EXPECT_NE(error.find(path + ".tmp"), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), "good");
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

  // The writer does not create the folder it is told to write into.
  EXPECT_NE(WriteFileAtomically(Path("missing/GameData.dat"), AsBytes("x"), true), "");
}

// ---- The save tool ---------------------------------------------------------------------------

int RunTool(std::vector<std::string> args, std::string& out, std::string& err) {
  // The first argument is the command's own name, as in a real call, so the subcommand comes at
  // index 1.
  args.insert(args.begin(), "save");
  std::vector<char*> argv;
  // These pointers lead into the strings in args, so args must not grow or change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunSaveTool(int(argv.size()), argv.data());
  // Fetching the text also ends the capture, which has to happen before the next run can start its
  // own.
  out = ::testing::internal::GetCapturedStdout();
  err = ::testing::internal::GetCapturedStderr();
  return code;
}

TEST_F(SaveFiles, ToolWritesAndDumps) {
  const std::string json = Path("record.json");
  const std::string save = Path("GameData.dat");
  const std::string text =
      R"({"names":["World_1:1"],"scrollID":["11"],"storyCount":1,"achievements":["ACH_08"]})";
  WriteText(json, text);
  std::string out, err;
  ASSERT_EQ(RunTool({"write", json, save}, out, err), 0) << err;
  // Kept in a named string because AsBytes only points into it; a temporary would be gone before
  // the decoder's result is checked in later lines.
  const std::string bytes = ReadText(save);
  const DecodeResult result = DecodeSaveRecord(AsBytes(bytes));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.record, (SaveRecord{{"World_1:1"}, {"11"}, 1, {7}}));

  ASSERT_EQ(RunTool({"dump", save}, out, err), 0) << err;
  // The input text is already in the dump's own field order and compact form, so writing and
  // dumping must give it back exactly, plus one line break.
  EXPECT_EQ(out, text + "\n");
}

TEST_F(SaveFiles, ToolReportsBadInputOnOneLine) {
  const std::string save = Path("GameData.dat");
  // The first 40 bytes hold the whole header but stop inside the library name, so the tool gets a
  // file that begins well and then breaks off.
  WriteText(save, std::string(reinterpret_cast<const char*>(Standard().data()), 40));
  WriteText(Path("bad.json"), R"({"storyCount":"x"})");
  const std::vector<std::string> calls[] = {
      {"dump", save}, {"dump", Path("absent.dat")}, {"write", Path("bad.json"), Path("out.dat")}};
  for (const auto& call : calls) {
    std::string out, err;
    EXPECT_EQ(RunTool(call, out, err), 1) << call[1];
    EXPECT_EQ(out, "");
    // One line break means a single line of output, and that line must name the input file that
    // caused the failure. Nothing may reach the normal output.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(call[1]), std::string::npos) << err;
  }
  // The JSON is checked before anything is written, so a bad record does not leave an output file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(Path("out.dat")));

  std::string out, err;
  // Exit code 2 marks a wrong call, such as a missing path or an unknown subcommand, as opposed to
  // 1 for bad input. Asking for help is a success and prints the usage to the normal output.
  EXPECT_EQ(RunTool({"dump"}, out, err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
  EXPECT_EQ(RunTool({"frobnicate", "x"}, out, err), 2);
  EXPECT_EQ(RunTool({"dump", "--help"}, out, err), 0);
  EXPECT_NE(out.find("usage"), std::string::npos);
}

}  // namespace

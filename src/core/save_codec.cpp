/*
 * Converts the progress record to and from a .NET binary serialization stream and JSON, and
 * replaces files on disk in one step. Encoding writes objects under fixed ids, with references
 * that point ahead to later records. Decoding takes two steps: Parser reads the whole stream into
 * a table of objects and checks the ids, then RecordReader follows references from the root and
 * checks types and values. The second step relies on the first having succeeded. Most failures
 * travel as text, where an empty string means success.
 */
#include "core/save_codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// NRBF record types.
enum : uint8_t {
  // These numbers are set by the format and appear as the first byte of each record.
  kSerializedStreamHeader = 0x00,
  kClassWithId = 0x01,
  // Named so that ReadObject can refuse it with a clear reason: without member types the length of
  // the values cannot be known. The same holds for kClassWithMembers.
  kSystemClassWithMembers = 0x02,
  kClassWithMembers = 0x03,
  kSystemClassWithMembersAndTypes = 0x04,
  kClassWithMembersAndTypes = 0x05,
  kBinaryObjectString = 0x06,
  kBinaryArray = 0x07,
  kMemberPrimitiveTyped = 0x08,
  kMemberReference = 0x09,
  kObjectNull = 0x0A,
  kMessageEnd = 0x0B,
  kBinaryLibrary = 0x0C,
  // The count that follows is one byte here and four bytes for kObjectNullMultiple.
  kObjectNullMultiple256 = 0x0D,
  kObjectNullMultiple = 0x0E,
  kArraySinglePrimitive = 0x0F,
  kArraySingleObject = 0x10,
  kArraySingleString = 0x11,
};

// How a member's (or an array entry's) type is described.
enum : uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  // Followed by a class name alone; kClass has a library id after the name.
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7,
};

// Codes of the primitive types. The gap at 4 is real, and IsValuePrimitive refuses that number.
enum : uint8_t {
  kBoolean = 1,
  kByte = 2,
  kChar = 3,
  kDecimal = 5,
  kDouble = 6,
  kInt16 = 7,
  kInt32 = 8,
  kInt64 = 9,
  kSByte = 10,
  kSingle = 11,
  kTimeSpan = 12,
  kDateTime = 13,
  kUInt16 = 14,
  kUInt32 = 15,
  kUInt64 = 16,
};

// Kinds from kArraySingleOffset up to 5 also store a lower bound for each dimension.
// kArrayKindCount is a limit, not a kind.
enum : uint8_t { kArraySingle = 0, kArraySingleOffset = 3, kArrayKindCount = 6 };

// Written into each save; on loading, ReadLibrary reads the name and drops it, so only the library
// id matters there.
constexpr std::string_view kLibraryName =
    "Shellwalk, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Not compared on loading: ReadList knows a list by its member names.
constexpr std::string_view kStringListType =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kAchievementListType =
    "System.Collections.Generic.List`1[[PlayerData+AchIDs, Shellwalk, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null]]";
// Both written and compared: ReadAchievements refuses an entry whose class has another name.
constexpr std::string_view kAchIdsClass = "PlayerData+AchIDs";
constexpr std::string_view kAchIdsArrayClass = "PlayerData+AchIDs[]";

// Nesting of inline records; the record itself needs 2 (array, then its entries).
constexpr int kMaxDepth = 32;
constexpr int32_t kMaxRank = 32;  // the most dimensions a .NET array can have
// Far above any real save (a full record is about 3 KB); keeps memory bounded on junk input.
constexpr size_t kMaxStreamBytes = 16u << 20;

// ---------------------------------------------------------------------------------------------
// Writing

class Writer {
 public:
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Int32(int32_t value) {
    // Shifting the unsigned form keeps negative numbers simple: -1 becomes four bytes of FF. The
    // low byte goes first, as ReadInt expects.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(bits >> shift));
  }
  // Length-prefixed UTF-8: the byte count in 7-bit groups, low group first.
  void String(std::string_view text) {
    auto length = static_cast<uint32_t>(text.size());
    // The high bit says that another group follows. A length of 300 is written as AC 02: the low
    // seven bits 2C with the high bit set, then 300 >> 7 = 2.
    while (length >= 0x80) {
      Byte(uint8_t(length | 0x80));
      length >>= 7;
    }
    Byte(uint8_t(length));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  void Reserve(size_t size) { bytes_.reserve(size); }
  // Moves the buffer out, so this must be the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Writes the member names and then their type bytes. The caller must go on with the extra type
// information: whatever itemsType needs, then kInt32 for _size and for _version.
void WriteListMembers(Writer& out, uint8_t itemsType) {
  out.Int32(3);
  out.String("_items");
  out.String("_size");
  out.String("_version");
  out.Byte(itemsType);
  out.Byte(kPrimitive);
  out.Byte(kPrimitive);
}

// Writes the values in the member order of WriteListMembers. The array itself comes later in the
// stream under itemsId and must hold exactly size entries.
void WriteListValues(Writer& out, int32_t itemsId, size_t size) {
  out.Byte(kMemberReference);
  out.Int32(itemsId);
  out.Int32(static_cast<int32_t>(size));
  out.Int32(0);  // _version: readers ignore it
}

// Each string becomes an object with its own id. nextId runs on across the arrays, since an id
// used twice makes the file unreadable.
void WriteStringArray(Writer& out, int32_t arrayId, const std::vector<std::string>& entries,
                      int32_t& nextId) {
  out.Byte(kArraySingleString);
  out.Int32(arrayId);
  out.Int32(static_cast<int32_t>(entries.size()));
  for (const std::string& entry : entries) {
    out.Byte(kBinaryObjectString);
    out.Int32(nextId++);
    out.String(entry);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading, step 1: the stream into a table of objects

struct MemberType {
  // primitive below has a meaning only when this is kPrimitive or kPrimitiveArray.
  uint8_t binary = kObject;
  uint8_t primitive = 0;
};

// members and types run in parallel. Objects written with kClassWithId share the entry of the
// object that first described the class.
struct ClassMeta {
  std::string name;
  std::vector<std::string> members;
  std::vector<MemberType> types;
};

struct Value {
  enum class Kind : uint8_t { Null, Primitive, Ref };
  Kind kind = Kind::Null;
  uint8_t primitive = 0;
  uint32_t nulls = 1;  // entries a null stands for: null-run records keep arrays small
  int32_t id = 0;      // Ref
  // Stays 0 for types that ReadPrimitive only steps over: floating-point and 64-bit values,
  // characters and decimals.
  int64_t number = 0;  // integer primitives
};

struct Object {
  enum class Kind : uint8_t { String, Class, Array, PrimitiveArray };
  Kind kind = Kind::String;
  std::string text;           // String
  // An index into the parser's metas_, not an object id.
  size_t meta = 0;            // Class
  std::vector<Value> values;  // Class members, or array entries with null runs merged
  // Counts each null of a run, so it can exceed values.size(): two strings and a run of 100 nulls
  // give length 102 but three values.
  uint32_t length = 0;        // arrays
  bool singleDimension = true;
};

// Reads one stream, once. It keeps a view of the bytes, which must outlive the parsing, and copies
// the strings out. RootId, Meta and Find are meant for use after Parse has returned true.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Parse();
  const std::string& Error() const { return error_; }
  int32_t RootId() const { return rootId_; }
  const ClassMeta& Meta(const Object& object) const { return metas_[object.meta]; }
  const Object* Find(int32_t id) const {
    // The search needs objectIndex_ in id order, which CheckLinks provides. Pairing the id with 0
    // finds the first entry of that id.
    const auto found =
        std::lower_bound(objectIndex_.begin(), objectIndex_.end(), std::pair(id, size_t(0)));
    return found == objectIndex_.end() || found->first != id ? nullptr : &objects_[found->second];
  }

 private:
  // Returns false so that a caller can record the reason and leave in one statement. The position
  // is where reading stopped, which may lie past the start of the faulty record.
  bool Fail(const std::string& what) {
    error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool Skip(uint64_t count);
  bool ReadByte(uint8_t& out);
  bool ReadInt(int size, uint64_t& out);
  bool ReadInt32(int32_t& out);
  bool ReadString(std::string& out);
  bool ReadLibrary();
  bool ReadObject(uint8_t record, int depth, int32_t& id);
  bool ReadClass(uint8_t record, int depth, Object& object, int32_t& id);
  bool ReadTypeInfo(MemberType& type);
  bool ReadBinaryArray(int depth, Object& object, int32_t& id);
  bool ReadEntries(MemberType type, uint32_t length, int depth, Object& array);
  bool ReadValue(MemberType type, int depth, bool inArray, Value& out);
  bool ReadPrimitive(uint8_t primitive, Value& out);
  bool SkipPrimitives(uint8_t primitive, uint32_t count);
  bool AddObject(int32_t id, Object object);
  bool CheckLinks();

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  std::string error_;
  int32_t rootId_ = 0;
  std::vector<Object> objects_;
  std::vector<std::pair<int32_t, size_t>> objectIndex_;  // sorted by id once all are read
  std::deque<ClassMeta> metas_;  // a deque: values are read while a reference is held
  // Maps the id of the object that described a class to its index in metas_, for later
  // kClassWithId records.
  std::unordered_map<int32_t, size_t> metaByObjectId_;
  std::unordered_set<int32_t> libraries_;
  // Library ids in use, checked at the end so that a library record may come after its first use.
  std::vector<int32_t> libraryUses_;
};

bool Parser::Skip(uint64_t count) {
  // Comparing with what remains, instead of adding to pos_, means that a huge count cannot wrap
  // around.
  if (count > Remaining()) return Fail("unexpected end of file");
  pos_ += count;
  return true;
}

bool Parser::ReadByte(uint8_t& out) {
  if (Remaining() < 1) return Fail("unexpected end of file");
  out = bytes_[pos_++];
  return true;
}

bool Parser::ReadInt(int size, uint64_t& out) {
  if (Remaining() < size_t(size)) return Fail("unexpected end of file");
  out = 0;
  // The first byte is the lowest. The cast comes before the shift because an int could not hold a
  // shift by up to 56 bits.
  for (int i = 0; i < size; ++i) out |= uint64_t(bytes_[pos_ + i]) << (8 * i);
  pos_ += size;
  return true;
}

bool Parser::ReadInt32(int32_t& out) {
  uint64_t bits = 0;
  if (!ReadInt(4, bits)) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(bits));
  return true;
}

bool Parser::ReadString(std::string& out) {
  uint32_t length = 0;
  for (int group = 0;; ++group) {
    uint8_t byte = 0;
    if (!ReadByte(byte)) return false;
    // The fifth group starts at bit 28, so 7 is the most that keeps the length within 2147483647.
    // The test also refuses a continuation bit here, which ends the loop.
    if (group == 4 && byte > 0x07) return Fail("bad string length");
    length |= uint32_t(byte & 0x7F) << (7 * group);
    if ((byte & 0x80) == 0) break;
  }
  // Checked before the copy, so that a false length cannot cause a large allocation.
  if (length > Remaining()) return Fail("unexpected end of file");
  out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
  return true;
}

bool Parser::ReadLibrary() {
  int32_t id = 0;
  std::string name;
  if (!ReadInt32(id) || !ReadString(name)) return false;
  if (!libraries_.insert(id).second) return Fail("duplicate library id " + std::to_string(id));
  return true;
}

bool Parser::AddObject(int32_t id, Object object) {
  if (id == 0) return Fail("object id 0");
  // Stores an index because objects_ may move as it grows. Inline objects are added before the
  // object that holds them, as that one is added only when fully read.
  objectIndex_.emplace_back(id, objects_.size());
  objects_.push_back(std::move(object));
  return true;
}

bool Parser::Parse() {
  if (bytes_.size() > kMaxStreamBytes) {
    error_ = "file is larger than any save file";
    return false;
  }
  // A guess from the size (a record takes several bytes), capped so junk cannot inflate it.
  const size_t expectedObjects = std::min<size_t>(bytes_.size() / 8, 4096);
  objects_.reserve(expectedObjects);
  objectIndex_.reserve(expectedObjects);
  uint8_t record = 0;
  int32_t headerId = 0;
  int32_t major = 0;
  int32_t minor = 0;
  if (!ReadByte(record)) return false;
  if (record != kSerializedStreamHeader) return Fail("no serialization header");
  // The header id is read only to step over it; the root id and the version are used.
  if (!ReadInt32(rootId_) || !ReadInt32(headerId) || !ReadInt32(major) || !ReadInt32(minor)) {
    return false;
  }
  if (major != 1 || minor != 0) return Fail("unsupported format version");
  for (;;) {
    if (!ReadByte(record)) return false;
    if (record == kMessageEnd) break;
    // A library record is not an object and gets no entry in the object table.
    if (record == kBinaryLibrary) {
      if (!ReadLibrary()) return false;
      continue;
    }
    int32_t id = 0;
    if (!ReadObject(record, 0, id)) return false;
  }
  if (Remaining() != 0) return Fail("data after the end record");
  return CheckLinks();
}

// Ids must be unique, and every id the stream mentions must name something it holds.
bool Parser::CheckLinks() {
  // Puts equal ids side by side for the duplicate test and gives Find its order, so it must come
  // before the calls to Find below.
  std::sort(objectIndex_.begin(), objectIndex_.end());
  const auto twice =
      std::adjacent_find(objectIndex_.begin(), objectIndex_.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; });
  if (twice != objectIndex_.end()) {
    error_ = "duplicate object id " + std::to_string(twice->first);
    return false;
  }
  for (const int32_t library : libraryUses_) {
    if (!libraries_.contains(library)) {
      error_ = "reference to missing library " + std::to_string(library);
      return false;
    }
  }
  for (const Object& object : objects_) {
    // Only references carry an id to check; this covers inline objects as well, since their values
    // are stored as references.
    for (const Value& value : object.values) {
      if (value.kind == Value::Kind::Ref && !Find(value.id)) {
        error_ = "reference to missing object " + std::to_string(value.id);
        return false;
      }
    }
  }
  if (!Find(rootId_)) {
    error_ = "root object " + std::to_string(rootId_) + " is missing";
    return false;
  }
  return true;
}

bool Parser::ReadObject(uint8_t record, int depth, int32_t& id) {
  // Inline records lead from ReadValue back to this method with depth + 1, so the limit bounds the
  // call stack: depth 32 is read, 33 is refused.
  if (depth > kMaxDepth) return Fail("records nested too deeply");
  Object object;
  switch (record) {
    case kClassWithId:
    case kSystemClassWithMembersAndTypes:
    case kClassWithMembersAndTypes:
      if (!ReadClass(record, depth, object, id)) return false;
      break;
    case kBinaryObjectString:
      object.kind = Object::Kind::String;
      if (!ReadInt32(id) || !ReadString(object.text)) return false;
      break;
    case kArraySingleString:
    case kArraySingleObject: {
      int32_t length = 0;
      if (!ReadInt32(id) || !ReadInt32(length)) return false;
      if (length < 0) return Fail("negative array length");
      object.kind = Object::Kind::Array;
      const MemberType entry{record == kArraySingleString ? kString : kObject};
      if (!ReadEntries(entry, uint32_t(length), depth, object)) return false;
      break;
    }
    case kArraySinglePrimitive: {
      int32_t length = 0;
      uint8_t primitive = 0;
      if (!ReadInt32(id) || !ReadInt32(length) || !ReadByte(primitive)) return false;
      if (length < 0) return Fail("negative array length");
      object.kind = Object::Kind::PrimitiveArray;
      object.length = uint32_t(length);
      // The content is stepped over, as no part of the progress record is a primitive array.
      if (!SkipPrimitives(primitive, object.length)) return false;
      break;
    }
    case kBinaryArray:
      if (!ReadBinaryArray(depth, object, id)) return false;
      break;
    case kSystemClassWithMembers:
    case kClassWithMembers:
      return Fail("class record without member types");
    default:
      return Fail("unexpected record type " + std::to_string(record));
  }
  return AddObject(id, std::move(object));
}

bool Parser::ReadClass(uint8_t record, int depth, Object& object, int32_t& id) {
  object.kind = Object::Kind::Class;
  if (record == kClassWithId) {
    int32_t metaId = 0;
    if (!ReadInt32(id) || !ReadInt32(metaId)) return false;
    // The class must have been described earlier in the stream, unlike an object reference,
    // because its member types are needed at once to read the values.
    const auto found = metaByObjectId_.find(metaId);
    if (found == metaByObjectId_.end()) {
      return Fail("class information of object " + std::to_string(metaId) + " not found");
    }
    object.meta = found->second;
  } else {
    ClassMeta meta;
    int32_t count = 0;
    if (!ReadInt32(id) || !ReadString(meta.name) || !ReadInt32(count)) return false;
    // Each member takes at least two bytes, which bounds the allocation below.
    if (count < 0 || uint64_t(count) * 2 > Remaining()) return Fail("bad member count");
    meta.members.resize(count);
    meta.types.resize(count);
    for (std::string& member : meta.members) {
      if (!ReadString(member)) return false;
    }
    // The stream holds the type bytes of all members first and the extra information after them,
    // so these two loops cannot be merged.
    for (MemberType& type : meta.types) {
      if (!ReadByte(type.binary)) return false;
    }
    for (MemberType& type : meta.types) {
      if (!ReadTypeInfo(type)) return false;
    }
    // Only this record form ends with a library id; a system class has none.
    if (record == kClassWithMembersAndTypes) {
      int32_t library = 0;
      if (!ReadInt32(library)) return false;
      libraryUses_.push_back(library);
    }
    // Registered before the values are read, so that an inline object inside this one can already
    // share the class.
    if (!metaByObjectId_.emplace(id, metas_.size()).second) {
      return Fail("duplicate object id " + std::to_string(id));
    }
    object.meta = metas_.size();
    metas_.push_back(std::move(meta));
  }
  const ClassMeta& meta = metas_[object.meta];
  // One value for each member in the same order, which lets Member use one index for both.
  object.values.resize(meta.types.size());
  for (size_t i = 0; i < meta.types.size(); ++i) {
    if (!ReadValue(meta.types[i], depth, false, object.values[i])) return false;
  }
  return true;
}

bool IsValuePrimitive(uint8_t primitive) {
  return primitive >= kBoolean && primitive <= kUInt64 && primitive != 4;
}

// Reads what follows the type byte for this kind of type. Class names are read and dropped, since
// the values' own records say what they are.
bool Parser::ReadTypeInfo(MemberType& type) {
  std::string className;
  int32_t library = 0;
  switch (type.binary) {
    case kPrimitive:
    case kPrimitiveArray:
      if (!ReadByte(type.primitive)) return false;
      if (!IsValuePrimitive(type.primitive)) return Fail("unknown primitive type");
      return true;
    case kSystemClass:
      return ReadString(className);
    case kClass:
      if (!ReadString(className) || !ReadInt32(library)) return false;
      libraryUses_.push_back(library);
      return true;
    case kString:
    case kObject:
    case kObjectArray:
    case kStringArray:
      return true;
    default:
      return Fail("unknown member type");
  }
}

bool Parser::ReadBinaryArray(int depth, Object& object, int32_t& id) {
  uint8_t kind = 0;
  int32_t rank = 0;
  if (!ReadInt32(id) || !ReadByte(kind) || !ReadInt32(rank)) return false;
  if (kind >= kArrayKindCount) return Fail("unknown array kind");
  if (rank < 1 || rank > kMaxRank) return Fail("bad array rank");
  uint64_t total = 1;
  for (int32_t i = 0; i < rank; ++i) {
    int32_t length = 0;
    if (!ReadInt32(length)) return false;
    if (length < 0) return Fail("negative array length");
    // Both factors are at most 2147483647, so the product fits 64 bits before it is tested.
    // Dimensions of 3 and 4 give 12 entries.
    total *= uint64_t(length);
    if (total > uint64_t(std::numeric_limits<int32_t>::max())) return Fail("array too large");
  }
  bool zeroBased = true;
  if (kind >= kArraySingleOffset) {
    for (int32_t i = 0; i < rank; ++i) {
      int32_t lowerBound = 0;
      if (!ReadInt32(lowerBound)) return false;
      // The loop goes on after a bound other than 0, because the remaining bounds must still be
      // read.
      zeroBased = zeroBased && lowerBound == 0;
    }
  }
  MemberType entry;
  if (!ReadByte(entry.binary) || !ReadTypeInfo(entry)) return false;
  // ReadList accepts only such arrays; others are read just to reach the records after them.
  object.singleDimension =
      rank == 1 && zeroBased && (kind == kArraySingle || kind == kArraySingleOffset);
  // Primitive entries follow each other as bare values without record bytes, so they cannot go
  // through the entry loop.
  if (entry.binary == kPrimitive) {
    object.kind = Object::Kind::PrimitiveArray;
    object.length = uint32_t(total);
    return SkipPrimitives(entry.primitive, object.length);
  }
  object.kind = Object::Kind::Array;
  return ReadEntries(entry, uint32_t(total), depth, object);
}

bool Parser::ReadEntries(MemberType type, uint32_t length, int depth, Object& array) {
  array.length = length;
  uint32_t filled = 0;
  // Every entry consumes at least one byte, so the loop and the vector stay within the input.
  while (filled < length) {
    Value value;
    if (!ReadValue(type, depth, true, value)) return false;
    const bool isNull = value.kind == Value::Kind::Null;
    // Tested before adding, so filled cannot pass length. With length 5 and one string read, a run
    // of 4 is accepted and a run of 5 refused.
    if (isNull && value.nulls > length - filled) return Fail("null run past the end of the array");
    filled += isNull ? value.nulls : 1;
    // Joins neighbouring nulls, so many single null records still take one entry.
    if (isNull && !array.values.empty() && array.values.back().kind == Value::Kind::Null) {
      array.values.back().nulls += value.nulls;
    } else {
      array.values.push_back(value);
    }
  }
  return true;
}

// Reads a member's value or an array entry. Apart from primitives, the declared type is not
// compared with the record found; RecordReader checks the kinds it needs.
bool Parser::ReadValue(MemberType type, int depth, bool inArray, Value& out) {
  if (type.binary == kPrimitive) return ReadPrimitive(type.primitive, out);
  uint8_t record = 0;
  if (!ReadByte(record)) return false;
  // Library records may stand in front of an inline object and are taken in on the way.
  while (record == kBinaryLibrary) {
    if (!ReadLibrary() || !ReadByte(record)) return false;
  }
  switch (record) {
    case kObjectNull:
      out = Value{};
      return true;
    case kObjectNullMultiple256:
    case kObjectNullMultiple: {
      // A run stands for several entries, while a class member is exactly one value.
      if (!inArray) return Fail("null run outside an array");
      uint64_t count = 0;
      if (!ReadInt(record == kObjectNullMultiple ? 4 : 1, count)) return false;
      if (count == 0 || count > uint64_t(std::numeric_limits<int32_t>::max())) {
        return Fail("bad null count");
      }
      out = Value{};
      out.nulls = uint32_t(count);
      return true;
    }
    case kMemberReference:
      out = Value{};
      out.kind = Value::Kind::Ref;
      if (!ReadInt32(out.id)) return false;
      if (out.id == 0) return Fail("reference to object 0");
      return true;
    // A primitive in a place declared as an object brings its own type byte.
    case kMemberPrimitiveTyped: {
      uint8_t primitive = 0;
      if (!ReadByte(primitive)) return false;
      return ReadPrimitive(primitive, out);
    }
    default:
      // An inline object goes into the object table and only its id stays here, so later code
      // treats it like a reference.
      out = Value{};
      out.kind = Value::Kind::Ref;
      return ReadObject(record, depth + 1, out.id);
  }
}

bool Parser::ReadPrimitive(uint8_t primitive, Value& out) {
  out = Value{};
  out.kind = Value::Kind::Primitive;
  out.primitive = primitive;
  uint64_t bits = 0;
  switch (primitive) {
    case kBoolean:
    case kByte:
      if (!ReadInt(1, bits)) return false;
      out.number = int64_t(bits);
      return true;
    case kSByte:
      if (!ReadInt(1, bits)) return false;
      // The signed cast carries the sign into the 64-bit number: FF becomes -1. The 16-bit and
      // 32-bit signed cases do the same.
      out.number = int8_t(bits);
      return true;
    case kInt16:
      if (!ReadInt(2, bits)) return false;
      out.number = int16_t(bits);
      return true;
    case kUInt16:
      if (!ReadInt(2, bits)) return false;
      out.number = int64_t(bits);
      return true;
    case kInt32:
      if (!ReadInt(4, bits)) return false;
      out.number = int32_t(uint32_t(bits));
      return true;
    case kUInt32:
      if (!ReadInt(4, bits)) return false;
      out.number = int64_t(bits);
      return true;
    case kSingle:
      return ReadInt(4, bits);
    case kInt64:
    case kUInt64:
    case kDouble:
    case kTimeSpan:
    case kDateTime:
      return ReadInt(8, bits);
    case kChar: {  // one UTF-8 encoded character
      uint8_t lead = 0;
      if (!ReadByte(lead)) return false;
      // The first byte tells how many bytes follow: E2 has two. A byte that cannot begin a
      // character gives -1.
      const int extra = lead < 0x80             ? 0
                        : (lead & 0xE0) == 0xC0 ? 1
                        : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3
                                                : -1;
      if (extra < 0) return Fail("bad character");
      return Skip(extra);
    }
    case kDecimal: {  // written as its decimal text
      std::string text;
      return ReadString(text);
    }
    default:
      return Fail("unknown primitive type");
  }
}

bool Parser::SkipPrimitives(uint8_t primitive, uint32_t count) {
  int size = 0;
  switch (primitive) {
    case kBoolean:
    case kByte:
    case kSByte:
      size = 1;
      break;
    case kInt16:
    case kUInt16:
      size = 2;
      break;
    case kInt32:
    case kUInt32:
    case kSingle:
      size = 4;
      break;
    case kInt64:
    case kUInt64:
    case kDouble:
    case kTimeSpan:
    case kDateTime:
      size = 8;
      break;
    default:
      break;
  }
  // Fixed sizes are stepped over in one checked move; the 64-bit product matters because a large
  // count times 8 does not fit 32 bits. Characters and decimals leave size at 0 and are read one
  // at a time.
  if (size > 0) return Skip(uint64_t(count) * size);
  // Variable-size entries take at least one byte each, so this ends with the input.
  Value ignored;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadPrimitive(primitive, ignored)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading, step 2: the object table into the progress record

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = uint8_t(text[i]);
    int extra = 0;
    uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      point = lead & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the last byte needed. The two bytes C3 A9 pass with 1 < 2, while
    // C3 alone fails.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 41 = 233.
      point = (point << 6) | (next & 0x3F);
    }
    // The smallest code point for each number of extra bytes. Longer forms than needed are
    // refused, such as C0 80, which gives 0; so are surrogates and values above 10FFFF.
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (point < kMinimum[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

bool IsInt32(const Value& value) {
  // The type is tested as well because number is also set, or left at 0, for other primitives.
  return value.kind == Value::Kind::Primitive && value.primitive == kInt32;
}

// The class has exactly these members, in any order.
bool HasMembers(const ClassMeta& meta, std::initializer_list<std::string_view> names) {
  // With equal counts and each wanted name seen exactly once, there is no room for another member
  // or a repeated one.
  if (meta.members.size() != names.size()) return false;
  for (const std::string_view name : names) {
    size_t seen = 0;
    for (const std::string& member : meta.members) seen += member == name ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}

const Value& Member(const ClassMeta& meta, const Object& object, std::string_view name) {
  size_t i = 0;
  while (meta.members[i] != name) ++i;  // callers checked HasMembers first
  return object.values[i];
}

// Turns the parser's objects into a SaveRecord. It holds a reference to the parser, which must
// have finished Parse with success and must outlive this reader.
class RecordReader {
 public:
  explicit RecordReader(const Parser& parser) : parser_(parser) {}

  // Returns "" or the reason; sets notPlayerData when the root is some other object.
  std::string Read(SaveRecord& out, bool& notPlayerData) {
    // CheckLinks has made sure that the root exists, so the pointer is not null.
    const Object& root = *parser_.Find(parser_.RootId());
    if (root.kind != Object::Kind::Class) {
      notPlayerData = true;
      return "root object is not a class";
    }
    const ClassMeta& meta = parser_.Meta(root);
    if (meta.name != "PlayerData") {
      notPlayerData = true;
      return "root object is " + meta.name + ", not PlayerData";
    }
    // From here on the root is a PlayerData, so a failure is a plain error and notPlayerData stays
    // as it was. PlayerData::LoadFile then throws instead of returning no record.
    if (!HasMembers(meta, {"names", "scrollID", "storyCount", "achievements"})) {
      return "PlayerData has other members than names, scrollID, storyCount, achievements";
    }
    const Value& storyCount = Member(meta, root, "storyCount");
    if (!IsInt32(storyCount)) return "storyCount is not an Int32";
    out.storyCount = int32_t(storyCount.number);
    if (auto error = ReadStrings(Member(meta, root, "names"), "names", out.names); !error.empty()) {
      return error;
    }
    if (auto error = ReadStrings(Member(meta, root, "scrollID"), "scrollID", out.scrollID);
        !error.empty()) {
      return error;
    }
    return ReadAchievements(Member(meta, root, "achievements"), out.achievements);
  }

 private:
  // Gives null for a null or primitive value, so callers meet a wrong kind as a missing object.
  const Object* Deref(const Value& value) const {
    return value.kind == Value::Kind::Ref ? parser_.Find(value.id) : nullptr;
  }

  // The first _size entries of a generic list; items is null for a list without an array.
  std::string ReadList(const Value& value, const std::string& what, const Object*& items,
                       int32_t& size) const {
    const Object* list = Deref(value);
    if (!list || list->kind != Object::Kind::Class ||
        !HasMembers(parser_.Meta(*list), {"_items", "_size", "_version"})) {
      return what + " is not a list";
    }
    const ClassMeta& meta = parser_.Meta(*list);
    const Value& sizeValue = Member(meta, *list, "_size");
    if (!IsInt32(sizeValue) || sizeValue.number < 0) return what + " has a bad _size";
    size = int32_t(sizeValue.number);
    const Value& itemsValue = Member(meta, *list, "_items");
    items = Deref(itemsValue);
    // Only a real null together with a size of 0 counts as an empty list; a null array with
    // entries counted falls through to the error below.
    if (!items && itemsValue.kind == Value::Kind::Null && size == 0) return "";
    if (!items || items->kind != Object::Kind::Array || !items->singleDimension) {
      return what + " has no entry array";
    }
    // The array may be longer than _size, as a .NET list keeps spare room: 5 entries in an array
    // of 8 are fine, 9 are not.
    if (uint32_t(size) > items->length) return what + " counts more entries than it holds";
    return "";
  }

  // Calls visit(entry, index) for the first `size` entries; a null run is visited once.
  template <class Visit>
  static std::string VisitEntries(const Object* items, int32_t size, Visit&& visit) {
    // 64 bits wide, because adding a long null run could pass the 32-bit range.
    int64_t index = 0;
    if (!items) return "";
    for (const Value& entry : items->values) {
      // Entries from index size on are spare room and are not looked at.
      if (index >= size) break;
      if (auto error = visit(entry, index); !error.empty()) return error;
      index += entry.kind == Value::Kind::Null ? entry.nulls : 1;
    }
    return "";
  }

  std::string ReadStrings(const Value& value, const std::string& what,
                          std::vector<std::string>& out) const {
    const Object* items = nullptr;
    int32_t size = 0;
    if (auto error = ReadList(value, what, items, size); !error.empty()) return error;
    out.reserve(size_t(size));
    return VisitEntries(items, size, [&](const Value& entry, int64_t index) -> std::string {
      // A null entry has no object, so it is refused here, with the index at which its run begins.
      const Object* text = Deref(entry);
      if (!text || text->kind != Object::Kind::String) {
        return what + " entry " + std::to_string(index) + " is not a string";
      }
      if (!IsValidUtf8(text->text))
        return what + " entry " + std::to_string(index) + " is not UTF-8";
      out.push_back(text->text);
      return "";
    });
  }

  std::string ReadAchievements(const Value& value, std::vector<int32_t>& out) const {
    const Object* items = nullptr;
    int32_t size = 0;
    if (auto error = ReadList(value, "achievements", items, size); !error.empty()) return error;
    out.reserve(size_t(size));
    return VisitEntries(items, size, [&](const Value& entry, int64_t index) -> std::string {
      // A lambda, so that the text is built only when an error needs it.
      const auto where = [index] { return "achievements entry " + std::to_string(index); };
      const Object* element = Deref(entry);
      if (!element || element->kind != Object::Kind::Class) return where() + " is not an AchIDs";
      const ClassMeta& meta = parser_.Meta(*element);
      // An enum value is stored as an object with the single member value__, so once HasMembers
      // has agreed, values[0] is that member.
      if (meta.name != kAchIdsClass || !HasMembers(meta, {"value__"}) ||
          !IsInt32(element->values[0])) {
        return where() + " is not an AchIDs";
      }
      const int64_t number = element->values[0].number;
      // One unknown number rejects the whole record, which lets later code cast the numbers to
      // AchIDs.
      if (number < 0 || number >= kAchievementCount) {
        return where() + " has unknown value " + std::to_string(number);
      }
      out.push_back(int32_t(number));
      return "";
    });
  }

  const Parser& parser_;
};

// ---------------------------------------------------------------------------------------------
// Files

std::string ErrnoText(const std::string& what, const std::string& path) {
  // Reads errno, so it must run right after the failed call, before another call can change it.
  return what + " " + path + ": " + std::strerror(errno);
}

// Owns a file descriptor and closes it when an early return leaves the scope. Copying is off
// because two owners would close the same number twice.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now, so that a failing close is seen; returns false with errno set.
  bool Close() {
    // The number is given up before closing, so the destructor does not close it again even when
    // this close fails.
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      // A signal interrupted the call before anything was written, so it is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the bytes; the next round continues after them.
    done += size_t(written);
  }
  return true;
}

std::string WriteDurably(const std::string& path, std::span<const uint8_t> bytes) {
  // Empties a file left from an earlier attempt, and refuses to open the path when its last part
  // is a symbolic link.
  FileHandle file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (file.Get() < 0) return ErrnoText("cannot create", path);
  if (!WriteAll(file.Get(), bytes)) return ErrnoText("cannot write", path);
  // The content must reach the disk before the caller renames the file; otherwise a crash could
  // leave the final name on incomplete data.
  if (::fsync(file.Get()) != 0) return ErrnoText("cannot flush", path);
  if (!file.Close()) return ErrnoText("cannot close", path);
  return "";
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  uint8_t buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // A read of 0 bytes is the end of the file. The content is appended to out, so the caller
    // passes an empty vector.
    if (got == 0) return true;
    out.insert(out.end(), buffer, buffer + got);
  }
}

// Makes <path>.bak the current file, replacing the old backup in one rename. A hard link
// costs nothing; where the file system has none, the file is copied.
std::string KeepBackup(const std::string& path) {
  const std::string backup = path + ".bak";
  const std::string temp = backup + ".tmp";
  ::unlink(temp.c_str());
  // The link gives the current file a second name, so the file stays in place under path during
  // the whole backup.
  if (::link(path.c_str(), temp.c_str()) != 0) {
    if (errno == ENOENT) return "";  // first save: nothing to keep
    std::vector<uint8_t> old;
    if (!ReadWhole(path, old)) {
      // The file may have vanished since the link attempt; that counts as nothing to keep.
      return errno == ENOENT ? std::string() : ErrnoText("cannot read", path);
    }
    if (auto error = WriteDurably(temp, old); !error.empty()) {
      ::unlink(temp.c_str());
      return error;
    }
  }
  if (::rename(temp.c_str(), backup.c_str()) != 0) {
    // The text is made before unlink, which could change errno.
    auto error = ErrnoText("cannot rename", temp);
    ::unlink(temp.c_str());
    return error;
  }
  return "";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a/b.dat" gives "/a", "/b.dat" gives "/", and a bare "b.dat" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& record) {
  // Ids 1 to 8 belong to the fixed objects and the library; strings and achievement objects count
  // up from 9, so no id is used twice.
  constexpr int32_t kRootId = 1;
  constexpr int32_t kLibraryId = 2;
  constexpr int32_t kNamesId = 3;
  constexpr int32_t kScrollsId = 4;
  constexpr int32_t kAchievementsId = 5;
  constexpr int32_t kNameItemsId = 6;
  constexpr int32_t kScrollItemsId = 7;
  constexpr int32_t kAchievementItemsId = 8;
  int32_t nextId = 9;

  Writer out;
  // An estimate that only saves reallocations; a longer record still fits because the buffer
  // grows.
  out.Reserve(1024 + 24 * (record.names.size() + record.scrollID.size()) +
              16 * record.achievements.size());
  out.Byte(kSerializedStreamHeader);
  out.Int32(kRootId);
  out.Int32(-1);  // header id
  out.Int32(1);   // major version
  out.Int32(0);   // minor version

  out.Byte(kBinaryLibrary);
  out.Int32(kLibraryId);
  out.String(kLibraryName);

  out.Byte(kClassWithMembersAndTypes);
  out.Int32(kRootId);
  out.String("PlayerData");
  out.Int32(4);
  for (const char* member : {"names", "scrollID", "storyCount", "achievements"}) out.String(member);
  // The type bytes, the extra information after them and the values must all follow the order of
  // the member names above, because a reader matches them by position.
  for (const uint8_t type : {kSystemClass, kSystemClass, kPrimitive, kSystemClass}) out.Byte(type);
  out.String(kStringListType);
  out.String(kStringListType);
  out.Byte(kInt32);
  out.String(kAchievementListType);
  out.Int32(kLibraryId);
  out.Byte(kMemberReference);
  out.Int32(kNamesId);
  out.Byte(kMemberReference);
  out.Int32(kScrollsId);
  // Written bare, without a record byte, because the member is declared as a primitive.
  out.Int32(record.storyCount);
  out.Byte(kMemberReference);
  out.Int32(kAchievementsId);

  out.Byte(kSystemClassWithMembersAndTypes);
  out.Int32(kNamesId);
  out.String(kStringListType);
  WriteListMembers(out, kStringArray);
  out.Byte(kInt32);
  out.Byte(kInt32);
  WriteListValues(out, kNameItemsId, record.names.size());

  out.Byte(kClassWithId);  // the second string list shares the first one's class information
  out.Int32(kScrollsId);
  out.Int32(kNamesId);
  WriteListValues(out, kScrollItemsId, record.scrollID.size());

  out.Byte(kSystemClassWithMembersAndTypes);
  out.Int32(kAchievementsId);
  out.String(kAchievementListType);
  // The items are of type kClass, so the array's class name and library id must come before the
  // two kInt32 codes.
  WriteListMembers(out, kClass);
  out.String(kAchIdsArrayClass);
  out.Int32(kLibraryId);
  out.Byte(kInt32);
  out.Byte(kInt32);
  WriteListValues(out, kAchievementItemsId, record.achievements.size());

  // The arrays draw from one counter: with two names and one scroll, the names get 9 and 10, the
  // scroll 11, and the first achievement 12.
  WriteStringArray(out, kNameItemsId, record.names, nextId);
  WriteStringArray(out, kScrollItemsId, record.scrollID, nextId);

  // A typed class array, as the formatter writes AchIDs[]; each value is an inline enum object.
  out.Byte(kBinaryArray);
  out.Int32(kAchievementItemsId);
  out.Byte(kArraySingle);
  out.Int32(1);  // rank
  out.Int32(static_cast<int32_t>(record.achievements.size()));
  out.Byte(kClass);
  out.String(kAchIdsClass);
  out.Int32(kLibraryId);
  // The first entry describes the enum class and later ones refer to its id. Three entries with
  // ids 12, 13 and 14 write the class once, and 13 and 14 point to 12.
  int32_t enumClassId = 0;
  for (const int32_t value : record.achievements) {
    const int32_t id = nextId++;
    if (enumClassId == 0) {
      enumClassId = id;
      out.Byte(kClassWithMembersAndTypes);
      out.Int32(id);
      out.String(kAchIdsClass);
      out.Int32(1);
      out.String("value__");
      out.Byte(kPrimitive);
      out.Byte(kInt32);
      out.Int32(kLibraryId);
    } else {
      out.Byte(kClassWithId);
      out.Int32(id);
      out.Int32(enumClassId);
    }
    out.Int32(value);
  }

  out.Byte(kMessageEnd);
  return out.Take();
}

DecodeResult DecodeSaveRecord(std::span<const uint8_t> bytes) {
  DecodeResult result;
  Parser parser(bytes);
  if (!parser.Parse()) {
    result.error = parser.Error();
    return result;
  }
  result.error = RecordReader(parser).Read(result.record, result.notPlayerData);
  result.ok = result.error.empty();
  // Reading may have filled some lists before the error; the caller gets an empty record instead
  // of half of one.
  if (!result.ok) result.record = SaveRecord{};
  return result;
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                bool keepBackup) {
  // Lies in the same folder as the target, since rename cannot move a file between file systems.
  const std::string temp = path + ".tmp";
  if (auto error = WriteDurably(temp, bytes); !error.empty()) {
    ::unlink(temp.c_str());
    return error;
  }
  // Runs while path still holds the old content. If the backup fails, the save stops here and the
  // old file stays current.
  if (keepBackup) {
    if (auto error = KeepBackup(path); !error.empty()) {
      ::unlink(temp.c_str());
      return error;
    }
  }
  // The moment of change: until now path is the old file, afterwards the complete new one.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto error = ErrnoText("cannot rename", temp);
    ::unlink(temp.c_str());
    return error;
  }
  // The renames are only durable once the folder itself is flushed.
  const std::string folder = FolderOf(path);
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // When this fails the new file is already in place, yet an error is returned because the change
  // might not survive a power loss.
  if (dir.Get() < 0 || ::fsync(dir.Get()) != 0) return ErrnoText("cannot flush folder", folder);
  return "";
}

std::string AchievementName(int32_t value) {
  if (value < 0 || value >= kAchievementCount) return "";
  // Names count from 1 and have two digits: value 0 gives "ACH_01" and value 9 gives "ACH_10".
  const int number = value + 1;
  return std::string("ACH_") + char('0' + number / 10) + char('0' + number % 10);
}

std::string SaveRecordToJson(const SaveRecord& record) {
  // The ordered type keeps the keys in the order in which they are added.
  nlohmann::ordered_json json;
  json["names"] = record.names;
  json["scrollID"] = record.scrollID;
  json["storyCount"] = record.storyCount;
  nlohmann::ordered_json& achievements = json["achievements"] = nlohmann::ordered_json::array();
  for (const int32_t value : record.achievements) {
    const std::string name = AchievementName(value);
    if (name.empty()) {
      achievements.push_back(value);  // not a known member: show the number rather than hide it
    } else {
      achievements.push_back(name);
    }
  }
  // Writes one line, and replaces bytes that are not valid UTF-8 instead of throwing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

bool ReadStringList(const nlohmann::json& json, const char* key, std::vector<std::string>& out,
                    std::string& error) {
  if (!json.is_array()) {
    error = std::string(key) + " must be an array of strings";
    return false;
  }
  for (const nlohmann::json& entry : json) {
    if (!entry.is_string()) {
      error = std::string(key) + " must be an array of strings";
      return false;
    }
    // Entries before a bad one stay in out; SaveRecordFromJson then returns without using them.
    out.push_back(entry.get<std::string>());
  }
  return true;
}

int32_t AchievementValue(const std::string& name) {
  // Compares with each generated name, so the spelling rule stays in AchievementName alone.
  for (int32_t value = 0; value < kAchievementCount; ++value) {
    if (AchievementName(value) == name) return value;
  }
  return -1;
}

}  // namespace

bool SaveRecordFromJson(const std::string& text, SaveRecord& out, std::string& error) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = e.what();
    return false;
  }
  if (!json.is_object()) {
    error = "expected a JSON object";
    return false;
  }
  // Filled apart from out, which therefore stays unchanged on failure. A key absent from the text
  // keeps the default of SaveRecord.
  SaveRecord record;
  for (const auto& [key, value] : json.items()) {
    if (key == "names") {
      if (!ReadStringList(value, "names", record.names, error)) return false;
    } else if (key == "scrollID") {
      if (!ReadStringList(value, "scrollID", record.scrollID, error)) return false;
    } else if (key == "storyCount") {
      // Unsigned numbers are compared as unsigned, so one too large for a signed 64-bit value
      // cannot turn negative and pass. 3000000000 is refused, and so is 1.0, which is not an
      // integer type.
      const bool fits = value.is_number_integer() &&
                        (value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
                                                    : value.get<int64_t>() >= INT32_MIN &&
                                                          value.get<int64_t>() <= INT32_MAX);
      if (!fits) {
        error = "storyCount must be a 32-bit integer";
        return false;
      }
      record.storyCount = value.get<int32_t>();
    } else if (key == "achievements") {
      std::vector<std::string> names;
      if (!ReadStringList(value, "achievements", names, error)) return false;
      for (const std::string& name : names) {
        // Only names are accepted here; a bare number, as SaveRecordToJson writes for an unknown
        // value, has already been refused by ReadStringList.
        const int32_t achievement = AchievementValue(name);
        if (achievement < 0) {
          error = "unknown achievement \"" + name + "\" (expected ACH_01 to ACH_17)";
          return false;
        }
        record.achievements.push_back(achievement);
      }
    } else {
      // Refusing unknown keys makes a misspelled one visible instead of silently losing its data.
      error = "unknown key \"" + key + "\"";
      return false;
    }
  }
  out = std::move(record);
  return true;
}

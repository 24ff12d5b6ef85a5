// The entries of a hook table (a struct whose members are all function
// pointers or function objects, set by the game's start-up): their number,
// their names and their values, read without naming them one by one, so that
// an entry added later is checked as well. Tables of up to 96 entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace hook_table {

// Converts to any entry type: a table of n entries can be built from n of them.
struct AnyEntry {
  // Declared without a body because it is never called: countEntries uses it only inside a
  // requires expression, where the compiler checks types and runs nothing.
  template <class T>
  operator T() const;
};

// Counts by trial: starting with an empty pack, it adds one AnyEntry for as long as Table can
// still be built from the pack and one more. A shorter list is valid because the members left over
// get their defaults; a list longer than the struct is not, which makes the requirement false
// instead of stopping the build. For three function pointers, the packs of 0, 1 and 2 each grow by
// one, a fourth initialiser is refused, and the answer is 3.
template <class Table, class... Entries>
constexpr std::size_t countEntries() {
  if constexpr (requires { Table{Entries{}..., AnyEntry{}}; })
    return countEntries<Table, Entries..., AnyEntry>();
  else
    return sizeof...(Entries);
}
// The count as a compile-time constant, as the if constexpr of each case and the index sequence in
// forEachEntry need it. It is also asked for const tables, since entries deduces a const Table
// from kSampleTable.
template <class Table>
inline constexpr std::size_t kEntryCount = countEntries<Table>();

// Each list repeats the one before it and adds one item, so DC_HOOK_ENTRIES_3(F) becomes F(0),
// F(1), F(2). The same list fits both the brackets of a structured binding and the parentheses of
// std::tie.
#define DC_HOOK_ENTRIES_1(F) F(0)
#define DC_HOOK_ENTRIES_2(F) DC_HOOK_ENTRIES_1(F), F(1)
#define DC_HOOK_ENTRIES_3(F) DC_HOOK_ENTRIES_2(F), F(2)
#define DC_HOOK_ENTRIES_4(F) DC_HOOK_ENTRIES_3(F), F(3)
#define DC_HOOK_ENTRIES_5(F) DC_HOOK_ENTRIES_4(F), F(4)
#define DC_HOOK_ENTRIES_6(F) DC_HOOK_ENTRIES_5(F), F(5)
#define DC_HOOK_ENTRIES_7(F) DC_HOOK_ENTRIES_6(F), F(6)
#define DC_HOOK_ENTRIES_8(F) DC_HOOK_ENTRIES_7(F), F(7)
#define DC_HOOK_ENTRIES_9(F) DC_HOOK_ENTRIES_8(F), F(8)
#define DC_HOOK_ENTRIES_10(F) DC_HOOK_ENTRIES_9(F), F(9)
#define DC_HOOK_ENTRIES_11(F) DC_HOOK_ENTRIES_10(F), F(10)
#define DC_HOOK_ENTRIES_12(F) DC_HOOK_ENTRIES_11(F), F(11)
#define DC_HOOK_ENTRIES_13(F) DC_HOOK_ENTRIES_12(F), F(12)
#define DC_HOOK_ENTRIES_14(F) DC_HOOK_ENTRIES_13(F), F(13)
#define DC_HOOK_ENTRIES_15(F) DC_HOOK_ENTRIES_14(F), F(14)
#define DC_HOOK_ENTRIES_16(F) DC_HOOK_ENTRIES_15(F), F(15)
#define DC_HOOK_ENTRIES_17(F) DC_HOOK_ENTRIES_16(F), F(16)
#define DC_HOOK_ENTRIES_18(F) DC_HOOK_ENTRIES_17(F), F(17)
#define DC_HOOK_ENTRIES_19(F) DC_HOOK_ENTRIES_18(F), F(18)
#define DC_HOOK_ENTRIES_20(F) DC_HOOK_ENTRIES_19(F), F(19)
#define DC_HOOK_ENTRIES_21(F) DC_HOOK_ENTRIES_20(F), F(20)
#define DC_HOOK_ENTRIES_22(F) DC_HOOK_ENTRIES_21(F), F(21)
#define DC_HOOK_ENTRIES_23(F) DC_HOOK_ENTRIES_22(F), F(22)
#define DC_HOOK_ENTRIES_24(F) DC_HOOK_ENTRIES_23(F), F(23)
#define DC_HOOK_ENTRIES_25(F) DC_HOOK_ENTRIES_24(F), F(24)
#define DC_HOOK_ENTRIES_26(F) DC_HOOK_ENTRIES_25(F), F(25)
#define DC_HOOK_ENTRIES_27(F) DC_HOOK_ENTRIES_26(F), F(26)
#define DC_HOOK_ENTRIES_28(F) DC_HOOK_ENTRIES_27(F), F(27)
#define DC_HOOK_ENTRIES_29(F) DC_HOOK_ENTRIES_28(F), F(28)
#define DC_HOOK_ENTRIES_30(F) DC_HOOK_ENTRIES_29(F), F(29)
#define DC_HOOK_ENTRIES_31(F) DC_HOOK_ENTRIES_30(F), F(30)
#define DC_HOOK_ENTRIES_32(F) DC_HOOK_ENTRIES_31(F), F(31)
#define DC_HOOK_ENTRIES_33(F) DC_HOOK_ENTRIES_32(F), F(32)
#define DC_HOOK_ENTRIES_34(F) DC_HOOK_ENTRIES_33(F), F(33)
#define DC_HOOK_ENTRIES_35(F) DC_HOOK_ENTRIES_34(F), F(34)
#define DC_HOOK_ENTRIES_36(F) DC_HOOK_ENTRIES_35(F), F(35)
#define DC_HOOK_ENTRIES_37(F) DC_HOOK_ENTRIES_36(F), F(36)
#define DC_HOOK_ENTRIES_38(F) DC_HOOK_ENTRIES_37(F), F(37)
#define DC_HOOK_ENTRIES_39(F) DC_HOOK_ENTRIES_38(F), F(38)
#define DC_HOOK_ENTRIES_40(F) DC_HOOK_ENTRIES_39(F), F(39)
#define DC_HOOK_ENTRIES_41(F) DC_HOOK_ENTRIES_40(F), F(40)
#define DC_HOOK_ENTRIES_42(F) DC_HOOK_ENTRIES_41(F), F(41)
#define DC_HOOK_ENTRIES_43(F) DC_HOOK_ENTRIES_42(F), F(42)
#define DC_HOOK_ENTRIES_44(F) DC_HOOK_ENTRIES_43(F), F(43)
#define DC_HOOK_ENTRIES_45(F) DC_HOOK_ENTRIES_44(F), F(44)
#define DC_HOOK_ENTRIES_46(F) DC_HOOK_ENTRIES_45(F), F(45)
#define DC_HOOK_ENTRIES_47(F) DC_HOOK_ENTRIES_46(F), F(46)
#define DC_HOOK_ENTRIES_48(F) DC_HOOK_ENTRIES_47(F), F(47)
#define DC_HOOK_ENTRIES_49(F) DC_HOOK_ENTRIES_48(F), F(48)
#define DC_HOOK_ENTRIES_50(F) DC_HOOK_ENTRIES_49(F), F(49)
#define DC_HOOK_ENTRIES_51(F) DC_HOOK_ENTRIES_50(F), F(50)
#define DC_HOOK_ENTRIES_52(F) DC_HOOK_ENTRIES_51(F), F(51)
#define DC_HOOK_ENTRIES_53(F) DC_HOOK_ENTRIES_52(F), F(52)
#define DC_HOOK_ENTRIES_54(F) DC_HOOK_ENTRIES_53(F), F(53)
#define DC_HOOK_ENTRIES_55(F) DC_HOOK_ENTRIES_54(F), F(54)
#define DC_HOOK_ENTRIES_56(F) DC_HOOK_ENTRIES_55(F), F(55)
#define DC_HOOK_ENTRIES_57(F) DC_HOOK_ENTRIES_56(F), F(56)
#define DC_HOOK_ENTRIES_58(F) DC_HOOK_ENTRIES_57(F), F(57)
#define DC_HOOK_ENTRIES_59(F) DC_HOOK_ENTRIES_58(F), F(58)
#define DC_HOOK_ENTRIES_60(F) DC_HOOK_ENTRIES_59(F), F(59)
#define DC_HOOK_ENTRIES_61(F) DC_HOOK_ENTRIES_60(F), F(60)
#define DC_HOOK_ENTRIES_62(F) DC_HOOK_ENTRIES_61(F), F(61)
#define DC_HOOK_ENTRIES_63(F) DC_HOOK_ENTRIES_62(F), F(62)
#define DC_HOOK_ENTRIES_64(F) DC_HOOK_ENTRIES_63(F), F(63)
#define DC_HOOK_ENTRIES_65(F) DC_HOOK_ENTRIES_64(F), F(64)
#define DC_HOOK_ENTRIES_66(F) DC_HOOK_ENTRIES_65(F), F(65)
#define DC_HOOK_ENTRIES_67(F) DC_HOOK_ENTRIES_66(F), F(66)
#define DC_HOOK_ENTRIES_68(F) DC_HOOK_ENTRIES_67(F), F(67)
#define DC_HOOK_ENTRIES_69(F) DC_HOOK_ENTRIES_68(F), F(68)
#define DC_HOOK_ENTRIES_70(F) DC_HOOK_ENTRIES_69(F), F(69)
#define DC_HOOK_ENTRIES_71(F) DC_HOOK_ENTRIES_70(F), F(70)
#define DC_HOOK_ENTRIES_72(F) DC_HOOK_ENTRIES_71(F), F(71)
#define DC_HOOK_ENTRIES_73(F) DC_HOOK_ENTRIES_72(F), F(72)
#define DC_HOOK_ENTRIES_74(F) DC_HOOK_ENTRIES_73(F), F(73)
#define DC_HOOK_ENTRIES_75(F) DC_HOOK_ENTRIES_74(F), F(74)
#define DC_HOOK_ENTRIES_76(F) DC_HOOK_ENTRIES_75(F), F(75)
#define DC_HOOK_ENTRIES_77(F) DC_HOOK_ENTRIES_76(F), F(76)
#define DC_HOOK_ENTRIES_78(F) DC_HOOK_ENTRIES_77(F), F(77)
#define DC_HOOK_ENTRIES_79(F) DC_HOOK_ENTRIES_78(F), F(78)
#define DC_HOOK_ENTRIES_80(F) DC_HOOK_ENTRIES_79(F), F(79)
#define DC_HOOK_ENTRIES_81(F) DC_HOOK_ENTRIES_80(F), F(80)
#define DC_HOOK_ENTRIES_82(F) DC_HOOK_ENTRIES_81(F), F(81)
#define DC_HOOK_ENTRIES_83(F) DC_HOOK_ENTRIES_82(F), F(82)
#define DC_HOOK_ENTRIES_84(F) DC_HOOK_ENTRIES_83(F), F(83)
#define DC_HOOK_ENTRIES_85(F) DC_HOOK_ENTRIES_84(F), F(84)
#define DC_HOOK_ENTRIES_86(F) DC_HOOK_ENTRIES_85(F), F(85)
#define DC_HOOK_ENTRIES_87(F) DC_HOOK_ENTRIES_86(F), F(86)
#define DC_HOOK_ENTRIES_88(F) DC_HOOK_ENTRIES_87(F), F(87)
#define DC_HOOK_ENTRIES_89(F) DC_HOOK_ENTRIES_88(F), F(88)
#define DC_HOOK_ENTRIES_90(F) DC_HOOK_ENTRIES_89(F), F(89)
#define DC_HOOK_ENTRIES_91(F) DC_HOOK_ENTRIES_90(F), F(90)
#define DC_HOOK_ENTRIES_92(F) DC_HOOK_ENTRIES_91(F), F(91)
#define DC_HOOK_ENTRIES_93(F) DC_HOOK_ENTRIES_92(F), F(92)
#define DC_HOOK_ENTRIES_94(F) DC_HOOK_ENTRIES_93(F), F(93)
#define DC_HOOK_ENTRIES_95(F) DC_HOOK_ENTRIES_94(F), F(94)
// The longest list. A larger table needs further lists here, a matching DC_HOOK_TABLE_CASE for
// each new count in entries, and a higher bound in its static_assert.
#define DC_HOOK_ENTRIES_96(F) DC_HOOK_ENTRIES_95(F), F(95)
// Makes the names e0, e1 and so on. It is handed to a list by name alone and expands only where
// the list writes F(0).
#define DC_HOOK_ENTRY_NAME(i) e##i
// For n = 2 this binds auto& [e0, e1] to the table and returns std::tie(e0, e1), references to the
// members themselves, valid as long as the table is. A structured binding must have exactly as
// many names as there are members; the cases that do not match do no harm because if constexpr
// discards them in a template. The macro ends in an open else, so another case or a statement must
// follow it.
#define DC_HOOK_TABLE_CASE(n)                                     \
  if constexpr (kEntryCount<Table> == n) {                        \
    auto& [DC_HOOK_ENTRIES_##n(DC_HOOK_ENTRY_NAME)] = table;       \
    return std::tie(DC_HOOK_ENTRIES_##n(DC_HOOK_ENTRY_NAME));      \
  } else

// A tuple of references to every entry of the table, in declaration order.
template <class Table>
constexpr auto entries(Table& table) {
  // Without this check a table of 97 entries would match no case and fall through to the empty
  // tuple at the end.
  static_assert(kEntryCount<Table> > 0 && kEntryCount<Table> <= 96, "a hook table of 1 to 96 entries");
  DC_HOOK_TABLE_CASE(1)
  DC_HOOK_TABLE_CASE(2)
  DC_HOOK_TABLE_CASE(3)
  DC_HOOK_TABLE_CASE(4)
  DC_HOOK_TABLE_CASE(5)
  DC_HOOK_TABLE_CASE(6)
  DC_HOOK_TABLE_CASE(7)
  DC_HOOK_TABLE_CASE(8)
  DC_HOOK_TABLE_CASE(9)
  DC_HOOK_TABLE_CASE(10)
  DC_HOOK_TABLE_CASE(11)
  DC_HOOK_TABLE_CASE(12)
  DC_HOOK_TABLE_CASE(13)
  DC_HOOK_TABLE_CASE(14)
  DC_HOOK_TABLE_CASE(15)
  DC_HOOK_TABLE_CASE(16)
  DC_HOOK_TABLE_CASE(17)
  DC_HOOK_TABLE_CASE(18)
  DC_HOOK_TABLE_CASE(19)
  DC_HOOK_TABLE_CASE(20)
  DC_HOOK_TABLE_CASE(21)
  DC_HOOK_TABLE_CASE(22)
  DC_HOOK_TABLE_CASE(23)
  DC_HOOK_TABLE_CASE(24)
  DC_HOOK_TABLE_CASE(25)
  DC_HOOK_TABLE_CASE(26)
  DC_HOOK_TABLE_CASE(27)
  DC_HOOK_TABLE_CASE(28)
  DC_HOOK_TABLE_CASE(29)
  DC_HOOK_TABLE_CASE(30)
  DC_HOOK_TABLE_CASE(31)
  DC_HOOK_TABLE_CASE(32)
  DC_HOOK_TABLE_CASE(33)
  DC_HOOK_TABLE_CASE(34)
  DC_HOOK_TABLE_CASE(35)
  DC_HOOK_TABLE_CASE(36)
  DC_HOOK_TABLE_CASE(37)
  DC_HOOK_TABLE_CASE(38)
  DC_HOOK_TABLE_CASE(39)
  DC_HOOK_TABLE_CASE(40)
  DC_HOOK_TABLE_CASE(41)
  DC_HOOK_TABLE_CASE(42)
  DC_HOOK_TABLE_CASE(43)
  DC_HOOK_TABLE_CASE(44)
  DC_HOOK_TABLE_CASE(45)
  DC_HOOK_TABLE_CASE(46)
  DC_HOOK_TABLE_CASE(47)
  DC_HOOK_TABLE_CASE(48)
  DC_HOOK_TABLE_CASE(49)
  DC_HOOK_TABLE_CASE(50)
  DC_HOOK_TABLE_CASE(51)
  DC_HOOK_TABLE_CASE(52)
  DC_HOOK_TABLE_CASE(53)
  DC_HOOK_TABLE_CASE(54)
  DC_HOOK_TABLE_CASE(55)
  DC_HOOK_TABLE_CASE(56)
  DC_HOOK_TABLE_CASE(57)
  DC_HOOK_TABLE_CASE(58)
  DC_HOOK_TABLE_CASE(59)
  DC_HOOK_TABLE_CASE(60)
  DC_HOOK_TABLE_CASE(61)
  DC_HOOK_TABLE_CASE(62)
  DC_HOOK_TABLE_CASE(63)
  DC_HOOK_TABLE_CASE(64)
  DC_HOOK_TABLE_CASE(65)
  DC_HOOK_TABLE_CASE(66)
  DC_HOOK_TABLE_CASE(67)
  DC_HOOK_TABLE_CASE(68)
  DC_HOOK_TABLE_CASE(69)
  DC_HOOK_TABLE_CASE(70)
  DC_HOOK_TABLE_CASE(71)
  DC_HOOK_TABLE_CASE(72)
  DC_HOOK_TABLE_CASE(73)
  DC_HOOK_TABLE_CASE(74)
  DC_HOOK_TABLE_CASE(75)
  DC_HOOK_TABLE_CASE(76)
  DC_HOOK_TABLE_CASE(77)
  DC_HOOK_TABLE_CASE(78)
  DC_HOOK_TABLE_CASE(79)
  DC_HOOK_TABLE_CASE(80)
  DC_HOOK_TABLE_CASE(81)
  DC_HOOK_TABLE_CASE(82)
  DC_HOOK_TABLE_CASE(83)
  DC_HOOK_TABLE_CASE(84)
  DC_HOOK_TABLE_CASE(85)
  DC_HOOK_TABLE_CASE(86)
  DC_HOOK_TABLE_CASE(87)
  DC_HOOK_TABLE_CASE(88)
  DC_HOOK_TABLE_CASE(89)
  DC_HOOK_TABLE_CASE(90)
  DC_HOOK_TABLE_CASE(91)
  DC_HOOK_TABLE_CASE(92)
  DC_HOOK_TABLE_CASE(93)
  DC_HOOK_TABLE_CASE(94)
  DC_HOOK_TABLE_CASE(95)
  DC_HOOK_TABLE_CASE(96)
  return std::tuple<>();
}

#undef DC_HOOK_TABLE_CASE
#undef DC_HOOK_ENTRY_NAME

// ---- entry names: a pointer to the entry of a static table, as a template
// argument, shows in the compiler's name of the function.
template <class Table>
inline const Table kSampleTable{};
// Wraps the address in a struct with public members only, which C++20 accepts as a template
// argument. The braces this puts around the address in the printed name are what memberNameIn
// searches for.
template <class Entry>
struct EntryAddress {
  const Entry* address;
};
// Address is not used in the body: it is a parameter only so that the compiler spells it out in
// the function's name. Each entry's address gives an instantiation, and so a text, of its own.
template <auto Address>
consteval std::string_view functionNameWith() {
  // A GCC and Clang extension; the text has static storage, so the view stays valid after the
  // return.
  return __PRETTY_FUNCTION__;
}
// The member's name: the last identifier before the last closing brace, the
// end of the template argument ("(& kSampleTable<S>.S::name)}" or
// "{&kSampleTable.name}"; a name in an unnamed namespace shows "{anonymous}"
// before it).
constexpr std::string_view memberNameIn(std::string_view text) {
  // Searches from the back, since a brace can also stand earlier, as in {anonymous}.
  std::size_t end = text.rfind('}');
  if (end == std::string_view::npos) return "?";
  while (end > 0 && text[end - 1] == ')') --end;
  // From here end stays just past the name and start walks back. For {&kSampleTable.name} it moves
  // four characters, stops at the dot and leaves name; the other form stops at the colon.
  std::size_t start = end;
  while (start > 0) {
    const char c = text[start - 1];
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) break;
    --start;
  }
  return text.substr(start, end - start);
}
// Works on kSampleTable and not on a caller's table, because an address used as a template
// argument must belong to an object with static storage. The name therefore depends on the table's
// type and the index alone.
template <class Table, std::size_t I>
consteval std::string_view entryName() {
  using Entry = std::remove_cvref_t<std::tuple_element_t<I, decltype(entries(kSampleTable<Table>))>>;
  // std::get returns the reference that std::tie stored, so this is the address of the member
  // itself, not of a copy in the tuple.
  return memberNameIn(
      functionNameWith<EntryAddress<Entry>{&std::get<I>(entries(kSampleTable<Table>))}>());
}

// ---- entry values
template <class Entry>
bool sameEntry(const Entry& a, const Entry& b) {
  // Function objects such as std::function cannot be compared with each other, so only whether
  // they hold a target is looked at; two that call different functions count as the same.
  if constexpr (std::is_pointer_v<Entry>)
    return a == b;
  else
    return bool(a) == bool(b);  // a function object: both empty or both set
}

// Calls visit(name, set) for every entry of the table, where set is false
// when the entry still holds what a table built with no arguments holds (a
// null pointer, or the table's own do-nothing default).
template <class Table, class Visit>
void forEachEntry(const Table& table, Visit&& visit) {
  // Static, so the table to compare with is built once for each instantiation and not on every
  // call.
  static const Table defaults{};
  // The lambda exists to turn the sequence 0 to kEntryCount - 1 into the pack I. The comma fold
  // then calls visit once per index from left to right, so entries are reported in declaration
  // order.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::string(entryName<Table, I>()), !sameEntry(std::get<I>(entries(table)), std::get<I>(entries(defaults)))),
     ...);
  }(std::make_index_sequence<kEntryCount<Table>>());
}

}  // namespace hook_table

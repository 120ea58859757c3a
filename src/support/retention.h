// Retention values as the options give them: a minimum age with an optional unit ("36h"), and a
// size with an optional unit ("10G") or a share of a file system ("20%"). Pure parsing and
// arithmetic, without an option, a disk or a clock, so that every rule is a table of cases.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrove {

// The units an age may carry. No unit means days.
enum TAgeUnit : std::uint8_t { auDays, auMinutes, auHours, auWeeks };

// An age: a whole number of a unit, at most 2147483647 days.
struct TAge {
  std::int64_t Count = 0;
  TAgeUnit Unit = auDays;
  // Whether the text named its unit: "30d" did, "30" did not.
  bool UnitGiven = false;

  // Returns the age in 100 ns file-time ticks, exact up to 2^63 - 1 ticks (about 29,000 years),
  // where it saturates: no file time lies that far before a reference instant of a real clock.
  std::int64_t Ticks() const;
  // Returns whether the age is a number of days, as the "older than %d days" line shows it: no
  // unit, or the unit d.
  bool InDays() const { return Unit == auDays; }
};

// Returns whether `text` is an age: blanks (space, characters 9 to 13) at both ends are passed
// over; then a whole number as ParseInteger64 reads it with the thousands separator
// `separator`, directly followed by nothing or by one of the units min, h, d, w (lower case);
// the age lies between 0 and 2147483647 days. On success sets *age; on failure leaves it alone.
bool ParseAge(std::string_view text, char separator, TAge* age);

// A size limit: a number of bytes, or a percentage of a file system's size.
struct TSizeLimit {
  // Bytes (at most 2^63 - 1), or the percentage (0 to 100) when Percent.
  std::uint64_t Amount = 0;
  bool Percent = false;

  // Returns the bytes of free space this limit asks for on a file system of `totalBytes`: the
  // amount, or for a percentage N the least number of bytes F with F * 100 >= N * totalBytes.
  // Exact, without overflow.
  std::uint64_t FreeBytesWanted(std::uint64_t totalBytes) const;
};

// Returns whether `text` is a size: blanks at both ends are passed over; then digits only,
// directly followed by nothing (bytes) or one of K, M, G, T in either case (powers of 1024), at
// most 2^63 - 1 bytes; with `percentAllowed` also digits from 0 to 100 followed by "%". On
// success sets *limit (may be null); on failure leaves it alone.
bool ParseSizeLimit(std::string_view text, bool percentAllowed, TSizeLimit* limit);

}  // namespace kestrove

/*
 * Carries either a result or an Error as a return value, so failures travel without exceptions. A
 * function returns a plain value for success or unexpected(error) for failure; the caller tests
 * the object, then reads the value or the error. Expected<void> offers the same tests with no
 * value to hold.
 */
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "platform/error.hpp"

namespace platform {

// The error side of an Expected, as std::unexpected is for std::expected.
struct Unexpected {
  // A type of its own, so that a returned failure cannot be mistaken for a value, even where T is
  // itself an Error.
  Error error;
};

inline Unexpected unexpected(Error error) { return Unexpected{std::move(error)}; }

// A value or an Error, shaped like C++23 std::expected<T, Error> so that it can
// become that one day.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  // Tests for success, not for the value: an Expected<bool> holding false is still true here.
  explicit operator bool() const noexcept { return has_value(); }

  // std::get throws std::bad_variant_access when the other alternative is held, here and in
  // error().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const Error& error() const& { return std::get<1>(state_); }
  // Chosen for std::move(result).error(), which moves the message out instead of copying it.
  Error&& error() && { return std::get<1>(std::move(state_)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Error> state_;
};

// A variant cannot hold void, so only an optional error is kept; default construction, as in
// `return {};`, means success.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Unexpected failure) : error_(std::move(failure.error)) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }

  void value() const { assert(has_value()); }
  // Requires a failure: dereferencing an empty optional is undefined behaviour.
  const Error& error() const& { return *error_; }
  Error&& error() && { return *std::move(error_); }

 private:
  std::optional<Error> error_;
};

}  // namespace platform

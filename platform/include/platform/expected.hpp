/*
 * Carries a result or an error back to the caller as one return value, with no exception thrown on
 * failure. A function returns its plain value or unexpected(error); both convert implicitly to the
 * Expected it declares, and the caller tests that before reading either side. The void form keeps
 * just an optional error, so a default-constructed one means success.
 */
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/error.hpp"

namespace platform {

// The error side of an Expected, as std::unexpected is for std::expected.
template <class E>
struct BasicUnexpected {
  E error;
};

using Unexpected = BasicUnexpected<Error>;

// Decaying E lets an lvalue error be copied and an rvalue one, such as std::move(result).error(),
// be moved along without a copy.
template <class E>
BasicUnexpected<std::decay_t<E>> unexpected(E&& error) {
  return BasicUnexpected<std::decay_t<E>>{std::forward<E>(error)};
}

// A value or an error, an Error unless said otherwise; shaped like C++23
// std::expected<T, E> so that it can become that one day.
template <class T, class E = Error>
class [[nodiscard]] Expected {
 public:
  // Built by index, not by type, so the two sides stay distinct even when T and E are the same
  // type.
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(BasicUnexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(BasicUnexpected<E> failure) : error_(std::move(failure.error)) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }

  void value() const { assert(has_value()); }
  // Call only after has_value() gave false: dereferencing the empty optional is undefined, whereas
  // std::get in the general form throws std::bad_variant_access.
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

}  // namespace platform

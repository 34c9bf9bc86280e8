// The one error type of the program: a message plus a chain of causes, and Result<T>.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velquorin {

struct Error {
  std::string message;
  // Causes from the nearest to the deepest.
  std::vector<std::string> causes;

  // Wraps `cause` under a new outer message naming the failed operation.
  static Error wrap(std::string message, const Error& cause);
};

// Renders the error as the program prints it on standard error, including the final "\n".
std::string format_error(const Error& error);

struct Unit {};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error& error() & { return std::get<1>(data_); }
  const Error& error() const& { return std::get<1>(data_); }
  Error&& error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, Error> data_;
};

using Status = Result<Unit>;

inline Status ok_status() {
  return Unit{};
}

}  // namespace velquorin

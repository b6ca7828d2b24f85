#pragma once
// The one error type of the backend. Its display text is the Chinese message
// the user reads; error_to_ipc() gives the {code, message} object of a failed
// command. Io, Db and Json carry the inner error unchanged as their source.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace qinghe {

struct IoFailure {
  int error_number = 0;  // errno value, 0 when the text is all we have
  std::string text;      // the operating system's description
};

struct DbFailure {
  int code = 0;      // SQLite's extended result code
  std::string text;  // SQLite's message for the failed call
};

struct JsonFailure {
  std::string text;  // the JSON reader's or writer's description
};

class AppError {
 public:
  enum class Kind { Validation, NotFound, Conflict, Io, Db, Json, Export, Internal };

  // Each alternative carries its kind and its wire code, and sits in Variant
  // at the position of its kind (checked where the codes are read), so that
  // the three cannot drift apart.
  struct Validation {
    static constexpr Kind kind = Kind::Validation;
    static constexpr std::string_view code = "validation";
    std::string message;
  };
  struct NotFound {
    static constexpr Kind kind = Kind::NotFound;
    static constexpr std::string_view code = "not_found";
    std::string entity;
    std::string id;
  };
  struct Conflict {
    static constexpr Kind kind = Kind::Conflict;
    static constexpr std::string_view code = "conflict";
    std::string message;
  };
  struct Io {
    static constexpr Kind kind = Kind::Io;
    static constexpr std::string_view code = "io";
    IoFailure source;
  };
  struct Db {
    static constexpr Kind kind = Kind::Db;
    static constexpr std::string_view code = "db";
    DbFailure source;
  };
  struct Json {
    static constexpr Kind kind = Kind::Json;
    static constexpr std::string_view code = "json";
    JsonFailure source;
  };
  struct Export {
    static constexpr Kind kind = Kind::Export;
    static constexpr std::string_view code = "export";
    std::string message;
  };
  struct Internal {
    static constexpr Kind kind = Kind::Internal;
    static constexpr std::string_view code = "internal";
    std::string message;
  };
  using Variant = std::variant<Validation, NotFound, Conflict, Io, Db, Json, Export, Internal>;

  static AppError validation(std::string message) { return AppError{Validation{std::move(message)}}; }
  static AppError not_found(std::string entity, std::string id) {
    return AppError{NotFound{std::move(entity), std::move(id)}};
  }
  static AppError conflict(std::string message) { return AppError{Conflict{std::move(message)}}; }
  static AppError io(IoFailure failure) { return AppError{Io{std::move(failure)}}; }
  // From an errno value: the text is the system's description of it, except
  // that a full disk or an exhausted quota is said as the full-disk text, and
  // a read-only file system (only the workspace is ever written) as the
  // text for a workspace that cannot be written.
  static AppError io_errno(int error_number);
  static AppError io(const std::error_code& code);
  static AppError db(int code, std::string text) { return AppError{Db{{code, std::move(text)}}}; }
  static AppError json(std::string text) { return AppError{Json{{std::move(text)}}}; }
  static AppError export_failure(std::string message) { return AppError{Export{std::move(message)}}; }
  static AppError internal(std::string message) { return AppError{Internal{std::move(message)}}; }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  const Variant& value() const { return value_; }

  // The text the user sees.
  std::string display_text() const;
  // "validation", "not_found", … by variant.
  std::string_view wire_code() const;
  // The inner error's text for Io, Db and Json; none for the other variants.
  std::optional<std::string> source_text() const;
  // Variant name with its payload, for developers only.
  std::string debug_text() const;

  friend bool operator==(const AppError& a, const AppError& b);
  friend AppError naming_path(AppError error, std::string_view path);

 private:
  explicit AppError(Variant value) : value_(std::move(value)) {}
  Variant value_;
};

// The same error with `path` named before the system's text of an Io or Db
// error ("文件操作失败：{path}：{text}"); every other variant stays as it is.
AppError naming_path(AppError error, std::string_view path);

// The ErrorReply of a failed command: {"code":…,"message":…} as compact JSON text.
std::string error_to_ipc(const AppError& error);

}  // namespace qinghe

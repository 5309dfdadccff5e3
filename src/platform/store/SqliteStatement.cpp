// SqliteStatement - one use of a prepared statement from a connection's cache: bind, step, read.
#include "platform/store/SqliteStatement.h"

#include <sqlite3.h>

#include "platform/store/SqliteConnection.h"

namespace tessivane {

// Wraps a borrowed sqlite3_stmt: values are bound, step() moves to a row or to the end, and the
// column reads look at the row it stopped on. The statement is reset and not finalized here, since
// it goes on living after this object. The views and spans the reads answer point into memory that
// SQLite owns, so they must be used or copied before the next step or reset.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_) {
  // Without this the moved-from object's destructor would reset the statement while its new holder
  // is still using it.
  other.statement_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
  if (statement_ != nullptr) reset();
}

void SqliteStatement::reset() {
  // A reset leaves the bindings in place, so they are cleared apart; otherwise a parameter that
  // the next use does not bind would keep this use's value. After a failed step sqlite3_reset
  // answers that same error again, which step() has already reported.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }
void SqliteStatement::bindInteger(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
void SqliteStatement::bindDouble(int index, double value) { sqlite3_bind_double(statement_, index, value); }

void SqliteStatement::bindText(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns, so value may be a
  // temporary.
  sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindTextWithoutCopy(int index, std::string_view value) {
  // With SQLITE_STATIC SQLite keeps only the pointer, until reset() clears the binding.
  sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
}

namespace {

// A zero-length blob must not bind as NULL: SQLite takes a null pointer for NULL.
const std::uint8_t* blobData(std::span<const std::uint8_t> value) {
  // Static, so that its address outlives a binding made without a copy. The byte is not read, as
  // the size bound with it is 0.
  static const std::uint8_t empty = 0;
  return value.empty() ? &empty : value.data();
}

}  // namespace

void SqliteStatement::bindBlob(int index, std::span<const std::uint8_t> value) {
  sqlite3_bind_blob64(statement_, index, blobData(value), value.size(), SQLITE_TRANSIENT);
}

void SqliteStatement::bindBlobWithoutCopy(int index, std::span<const std::uint8_t> value) {
  sqlite3_bind_blob64(statement_, index, blobData(value), value.size(), SQLITE_STATIC);
}

Expected<bool> SqliteStatement::step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Whatever is neither a row nor the end is a failure, a busy database included.
  return unexpected(connection_->errorFor(result, sqlite3_sql(statement_)));
}

Expected<void> SqliteStatement::run() {
  for (;;) {
    // Rows are stepped over unread, so a statement that does answer some still runs to its end.
    Expected<bool> row = step();
    if (!row) return unexpected(row.error());
    if (!*row) return {};
  }
}

// SQLite keeps this count for the connection, not the statement: another insert, update or delete
// finished on the same connection replaces it, so read it straight after run().
std::int64_t SqliteStatement::changes() const { return sqlite3_changes64(sqlite3_db_handle(statement_)); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
bool SqliteStatement::isInteger(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}
bool SqliteStatement::isText(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_TEXT;
}
std::int64_t SqliteStatement::integerColumn(int column) const { return sqlite3_column_int64(statement_, column); }
double SqliteStatement::doubleColumn(int column) const { return sqlite3_column_double(statement_, column); }

std::optional<std::string_view> SqliteStatement::textColumnUnlessNull(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) {
    // No memory for the conversion to text is the one other way to no text: it is read again.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    // textColumn answers an empty view if the second try fails too, so a column that is not NULL
    // still gives a value here.
    return textColumn(column);
  }
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view SqliteStatement::textColumn(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  // The length is asked after the text: sqlite3_column_text may convert the value, and the length
  // must be that of the converted form.
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::span<const std::uint8_t> SqliteStatement::blobColumn(int column) const {
  const void* blob = sqlite3_column_blob(statement_, column);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL; isNull tells the two
  // apart.
  if (blob == nullptr) return {};
  return {static_cast<const std::uint8_t*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

}  // namespace tessivane

// hiredis connects (TCP or Unix socket, with a connect timeout), formats the commands and
// parses the replies; the socket is read and written here, non-blocking and under poll, so
// that every exchange keeps its deadline and its byte bound whatever the server does.
#include "cache/redis_connection.hpp"

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace velquorin {

namespace {

using Clock = std::chrono::steady_clock;

// Splits milliseconds into whole seconds and microseconds. For example, 2500 ms gives 2 s and
// 500000 µs.
timeval as_timeval(std::chrono::milliseconds duration) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(duration.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((duration.count() % 1000) * 1000);
  return tv;
}

// The reader builds replies straight into RedisReply records, charging each array's elements
// to the budget of the reply it belongs to before reserving room for them, so a reply costs
// memory in proportion to the elements the exchange expects, not to what the server claims.
RedisReply* placed(const redisReadTask* task, RedisReply&& value) {
  // A reply with no parent starts a new top-level reply, so the element budget is refilled before
  // it is allocated. With nothrow, a failed allocation yields null instead of throwing through the
  // reader.
  if (task->parent == nullptr) {
    auto* budget = static_cast<ReplyBudget*>(task->privdata);
    budget->left = budget->per_reply;
    return new (std::nothrow) RedisReply(std::move(value));
  }
  auto* parent = static_cast<RedisReply*>(task->parent->obj);
  // Room was reserved for every element when the array was made: no element moves.
  if (parent->elements.size() == parent->elements.capacity()) return nullptr;
  parent->elements.push_back(std::move(value));
  // This pointer becomes the parent object of any nested elements, so it must stay valid while the
  // reply is built.
  return &parent->elements.back();
}

void* make_string(const redisReadTask* task, char* text, std::size_t length) {
  RedisReply value;
  value.kind = task->type == REDIS_REPLY_STATUS  ? RedisReply::Kind::status
               : task->type == REDIS_REPLY_ERROR ? RedisReply::Kind::error
                                                 : RedisReply::Kind::string;
  value.text.assign(text, length);
  return placed(task, std::move(value));
}

void* make_array(const redisReadTask* task, int elements) {
  auto* budget = static_cast<ReplyBudget*>(task->privdata);
  // A nil array arrives with a negative count and reserves nothing.
  const std::uint64_t wanted = elements < 0 ? 0 : static_cast<std::uint64_t>(elements);
  // A top-level array draws on the whole per-reply budget, and nested arrays draw on what is left.
  // With per_reply 10, a top array of 4 leaves 6, so a nested array of 7 is refused.
  const std::uint64_t left = task->parent == nullptr ? budget->per_reply : budget->left;
  if (wanted > left) {
    // This flag lets exchange tell this failure apart from a malformed reply.
    budget->exceeded = true;
    return nullptr;
  }
  RedisReply value;
  value.kind = RedisReply::Kind::array;
  value.elements.reserve(wanted);
  RedisReply* out = placed(task, std::move(value));
  budget->left = left - wanted;
  return out;
}

void* make_integer(const redisReadTask* task, long long integer) {
  RedisReply value;
  value.kind = RedisReply::Kind::integer;
  value.integer = integer;
  return placed(task, std::move(value));
}

void* make_nil(const redisReadTask* task) {
  return placed(task, RedisReply{});
}

// Only a whole reply is ever freed: the elements live inside it.
void free_reply(void* reply) {
  delete static_cast<RedisReply*>(reply);
}

// Handed to the reader when it is created; the reader builds every reply object through these
// functions.
redisReplyObjectFunctions kReplyFunctions = {make_string, make_array, make_integer, make_nil,
                                             free_reply};

// The commands in the wire format, one after the other.
Result<std::string> formatted(const std::vector<std::vector<std::string_view>>& commands) {
  std::string out;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& command : commands) {
    argv.clear();
    lengths.clear();
    for (std::string_view argument : command) {
      argv.push_back(argument.data());
      lengths.push_back(argument.size());
    }
    // hiredis formats each command from explicit lengths, so arguments may contain any bytes,
    // including NULs.
    char* text = nullptr;
    const int size =
        redisFormatCommandArgv(&text, static_cast<int>(argv.size()), argv.data(), lengths.data());
    if (size < 0 || text == nullptr) return Error{"cannot format a command", {}};
    out.append(text, static_cast<std::size_t>(size));
    // The formatted buffer belongs to hiredis and is released with its own function after copying.
    redisFreeCommand(text);
  }
  return out;
}

std::string server_name(const RedisAddress& address) {
  // Used only in error messages. A socket path takes precedence, as it does when open chooses how
  // to connect.
  if (!address.socket_path.empty()) return address.socket_path;
  return address.host + ":" + std::to_string(address.port);
}

}  // namespace

Result<std::unique_ptr<RedisConnection>> RedisConnection::open(
    const RedisAddress& address, std::chrono::milliseconds connect_timeout,
    std::chrono::milliseconds timeout) {
  redisContext* context =
      address.socket_path.empty()
          ? redisConnectWithTimeout(address.host.c_str(), address.port, as_timeval(connect_timeout))
          : redisConnectUnixWithTimeout(address.socket_path.c_str(), as_timeval(connect_timeout));
  // A null context means hiredis could not allocate one. A non-null context may still carry a
  // connection error, checked next.
  if (context == nullptr) return Error{"cannot connect to " + server_name(address), {}};
  if (context->err != 0) {
    Error error{"cannot connect to " + server_name(address) + ": " + context->errstr, {}};
    redisFree(context);
    return error;
  }
  redisReader* reader = redisReaderCreateWithFunctions(&kReplyFunctions);
  if (reader == nullptr) {
    redisFree(context);
    return Error{"out of memory", {}};
  }
  // The connection owns context and reader from here on, so every early return below frees both
  // through the destructor.
  std::unique_ptr<RedisConnection> connection(new RedisConnection(context, reader));
  const int flags = fcntl(context->fd, F_GETFL);
  // exchange needs the socket non-blocking: it waits only in poll, never in send or recv.
  if (flags < 0 || fcntl(context->fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    return Error{"cannot configure the connection", {}};
  }

  std::vector<std::vector<std::string_view>> handshake;
  // Kept in a named string because handshake holds views into it until exchange returns.
  const std::string database = std::to_string(address.database);
  if (address.password) {
    // AUTH takes only the password when no user is named, and the user and then the password when
    // one is.
    if (address.user.empty()) {
      handshake.push_back({"AUTH", *address.password});
    } else {
      handshake.push_back({"AUTH", address.user, *address.password});
    }
  }
  if (address.database != 0) handshake.push_back({"SELECT", database});
  if (handshake.empty()) return connection;
  // Handshake replies are short statuses, bounded to 64 KiB in all. max_elements is 0, so any
  // array reply is refused.
  auto replies = connection->exchange(handshake, timeout, timeout, 64 * 1024, 0);
  if (!replies) return std::move(replies).error();
  for (const RedisReply& reply : *replies) {
    if (reply.kind == RedisReply::Kind::error) return Error{"refused: " + reply.text, {}};
    // Any reply other than a status, such as an integer, fails the handshake.
    if (reply.kind != RedisReply::Kind::status) return Error{"unexpected reply", {}};
  }
  return connection;
}

RedisConnection::RedisConnection(redisContext* context, redisReader* reader)
    : context_(context), reader_(reader), budget_(std::make_unique<ReplyBudget>()) {
  // The reader passes privdata to each create function, which is how they reach the budget. The
  // budget is on the heap, so its address stays fixed.
  reader_->privdata = budget_.get();
}

RedisConnection::~RedisConnection() {
  redisReaderFree(reader_);
  redisFree(context_);
}

Result<std::vector<RedisReply>> RedisConnection::exchange(
    const std::vector<std::vector<std::string_view>>& commands, std::chrono::milliseconds idle,
    std::chrono::milliseconds total, std::uint64_t max_bytes, std::uint64_t max_elements) {
  if (broken_) return Error{"connection unusable", {}};
  budget_->per_reply = max_elements;
  budget_->exceeded = false;
  // Every early return below leaves the connection marked broken, because a half-sent command or
  // unread reply would misalign later exchanges.
  broken_ = true;  // until the exchange completes
  auto out = formatted(commands);
  if (!out) return std::move(out).error();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + total;
  // idle bounds each wait for progress, and total bounds the whole exchange. With idle 1 s and
  // total 5 s, a server that sends a byte every half second still fails after 5 s.
  Clock::time_point deadline = std::min(end, start + idle);
  ++traffic_.round_trips;
  std::size_t sent = 0;
  std::uint64_t received = 0;
  std::vector<RedisReply> replies;
  replies.reserve(commands.size());
  char buffer[64 * 1024];
  while (replies.size() < commands.size()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Error{"timed out", {}};
    pollfd watched{context_->fd, POLLIN, 0};
    // POLLOUT is requested only while bytes remain unsent, so a finished send does not make poll
    // return at once.
    if (sent < out->size()) watched.events |= POLLOUT;
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Error{std::string("poll failed: ") + std::strerror(errno), {}};
    }
    if (ready == 0) return Error{"timed out", {}};
    if ((watched.revents & POLLOUT) != 0 && sent < out->size()) {
      // MSG_NOSIGNAL reports a closed peer as an error return instead of raising SIGPIPE.
      const ssize_t n = send(context_->fd, out->data() + sent, out->size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Error{std::string("send failed: ") + std::strerror(errno), {}};
      }
      if (n > 0) {
        deadline = std::min(end, Clock::now() + idle);
        sent += static_cast<std::size_t>(n);
        traffic_.bytes_sent += static_cast<std::uint64_t>(n);
      }
    }
    // Hangup and error conditions are left to recv, which then returns 0 or fails with the
    // socket's error.
    if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = recv(context_->fd, buffer, sizeof buffer, 0);
    if (n == 0) return Error{"connection closed by the server", {}};
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return Error{std::string("receive failed: ") + std::strerror(errno), {}};
    }
    deadline = std::min(end, Clock::now() + idle);
    received += static_cast<std::uint64_t>(n);
    traffic_.bytes_received += static_cast<std::uint64_t>(n);
    // The byte bound counts raw bytes received, before any parsing.
    if (received > max_bytes) return Error{"reply too large", {}};
    if (redisReaderFeed(reader_, buffer, static_cast<std::size_t>(n)) != REDIS_OK) {
      return Error{"cannot buffer the reply", {}};
    }
    // One read may hold several replies or part of one. All complete replies are taken, and a null
    // reply means more bytes are needed.
    while (replies.size() < commands.size()) {
      void* reply = nullptr;
      if (redisReaderGetReply(reader_, &reply) != REDIS_OK) {
        if (budget_->exceeded) return Error{"reply with too many elements", {}};
        return Error{std::string("malformed reply: ") + reader_->errstr, {}};
      }
      if (reply == nullptr) break;
      // The top-level reply is moved into the result and its heap allocation freed; its elements
      // move with it.
      std::unique_ptr<RedisReply> whole(static_cast<RedisReply*>(reply));
      replies.push_back(std::move(*whole));
    }
  }
  // Anything beyond the replies asked for means the server does not speak the protocol.
  if (sent < out->size() || reader_->pos < reader_->len) return Error{"unexpected reply", {}};
  // Reached only when every reply was parsed and nothing was left over, so the connection is ready
  // for the next exchange.
  broken_ = false;
  return replies;
}

}  // namespace velquorin

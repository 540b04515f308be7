// What passes between cubecases' threads, the launcher and the supervisors
// (Linux): messages on sockets that carry descriptors (SCM_RIGHTS), a
// request for a run as a thread writes it and its supervisor reads it, and
// the reports of a run.

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "program_launcher_internal.h"

namespace cubecases::launching {
namespace {

// The most descriptors a message carries: a run's three.
constexpr std::size_t kMostDescriptors = 3;

}  // namespace

// True only when one whole report arrived. A closed peer (0 bytes), an error or a short message
// gives false, and `into` may then be partly overwritten.
bool receive_report(int control, report& into) {
  ssize_t got;
  do {
    got = ::recv(control, &into, sizeof into, 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof into);
}

// MSG_NOSIGNAL turns a peer that has gone into an ignored error instead of a SIGPIPE that would
// end the sender.
void send_report(int control, const report& sent) {
  (void)!::send(control, &sent, sizeof sent, MSG_NOSIGNAL);
}

// Returns 0 or the errno of the failed send. `count` may be at most kMostDescriptors, the room in
// `control`. The receiver gets duplicates, so the caller still owns and closes its own
// descriptors.
int send_message(int socket, const void* data, std::size_t size, const int* descriptors,
                 std::size_t count) {
  iovec part = {const_cast<void*>(data), size};
  alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))];
  std::memset(control, 0, sizeof control);
  msghdr header;
  std::memset(&header, 0, sizeof header);
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  // Set before CMSG_FIRSTHDR, which gives null when the length cannot hold a header. CMSG_SPACE
  // counts the padding after the data, CMSG_LEN below does not.
  header.msg_controllen = CMSG_SPACE(count * sizeof(int));
  cmsghdr* rights = CMSG_FIRSTHDR(&header);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(count * sizeof(int));
  std::memcpy(CMSG_DATA(rights), descriptors, count * sizeof(int));
  ssize_t done;
  do {
    done = ::sendmsg(socket, &header, MSG_NOSIGNAL);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? errno : 0;
}

// A size of 0 or less comes back at once, with no descriptors stored. Otherwise `descriptors`
// counts all that arrived, even beyond `room`, so the caller can tell a surplus.
received_message receive_message(int socket, char* buffer, std::size_t size, descriptor* into,
                                 std::size_t room) {
  iovec part = {buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))];
  msghdr message;
  std::memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  received_message got;
  do {
    // Close-on-exec is set as the descriptors arrive, leaving no moment in which a fork and exec
    // on another thread could inherit them.
    got.size = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got.size < 0 && errno == EINTR);
  if (got.size <= 0) return got;
  for (cmsghdr* each = CMSG_FIRSTHDR(&message); each != nullptr;
       each = CMSG_NXTHDR(&message, each)) {
    if (each->cmsg_level != SOL_SOCKET || each->cmsg_type != SCM_RIGHTS) continue;
    // With a 16-byte header and 4-byte ints, a length of 28 gives (28 - 16) / 4 = 3.
    const std::size_t carried = (each->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t at = 0; at < carried; ++at) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(each) + at * sizeof(int), sizeof fd);
      // A descriptor without a place is already open in this process, so it is closed here or it
      // would leak.
      if (got.descriptors < room) {
        into[got.descriptors].reset(fd);
      } else {
        ::close(fd);
      }
      ++got.descriptors;
    }
  }
  got.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  return got;
}

// The header, then the directory and each argument, each ended by a NUL: "/t" with {"p", "-x"}
// adds 3 + 2 + 3 = 8 bytes.
std::string encode_request(const launch_request& request, const program_limits& system) {
  request_header header;
  std::memset(&header, 0, sizeof header);
  header.cpu_seconds = request.limits.cpu_seconds;
  header.wall_seconds = request.limits.wall_seconds;
  header.memory_bytes = request.limits.memory_bytes;
  header.processes = request.limits.processes;
  header.cpu = system.cpu;
  header.stack = system.stack;
  header.address_space = system.address_space;
  header.file_size = system.file_size;
  header.address_space_limit = request.limits.address_space_limit;
  header.argument_count = static_cast<std::uint32_t>(request.argv.size());
  std::string message(reinterpret_cast<const char*>(&header), sizeof header);
  message.append(request.directory).push_back('\0');
  for (const std::string& word : request.argv) message.append(word).push_back('\0');
  return message;
}

// Returns 0, EINVAL for a malformed message, or -1 when nothing was received. The directory and
// arguments point into `buffer`, which must outlive their use.
int receive_request(int socket, char* buffer, std::size_t buffer_size, received_request& request) {
  const received_message got = receive_message(socket, buffer, buffer_size, request.descriptors, 3);
  if (got.size <= 0) return -1;
  const auto size = static_cast<std::size_t>(got.size);
  // The final NUL keeps every strlen below inside the message.
  if (got.descriptors != 3 || got.truncated || size <= sizeof request.header ||
      buffer[size - 1] != '\0') {
    return EINVAL;
  }
  std::memcpy(&request.header, buffer, sizeof request.header);
  for (std::size_t at = sizeof request.header; at < size; at += std::strlen(&buffer[at]) + 1) {
    if (request.directory == nullptr) {
      request.directory = &buffer[at];
    } else {
      request.argv.push_back(&buffer[at]);
    }
  }
  if (request.argv.empty() || request.argv.size() != request.header.argument_count) return EINVAL;
  // Added after the count is checked, as exec expects a null at the end of argv.
  request.argv.push_back(nullptr);
  return 0;
}

}  // namespace cubecases::launching

#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A tiny HTTP server on 127.0.0.1 (a port the system picks) for tests of the journal's uploader.
// Each request's body is kept; `answer(n)` chooses what request n (from 0) gets back: the raw
// bytes to write, or an empty string to close the connection without a word. It serves one
// connection at a time and stops when destroyed.
class LoopbackCollector {
 public:
  using Answer = std::function<std::string(int request)>;

  static std::string Ok() { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"; }

  explicit LoopbackCollector(Answer answer) : _answer(std::move(answer)) {
    _socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_socket, 8);
    socklen_t length = sizeof address;
    ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { Serve(); });
  }
  ~LoopbackCollector() {
    _stopping = true;
    _thread.join();
    ::close(_socket);
  }
  LoopbackCollector(const LoopbackCollector&) = delete;
  LoopbackCollector& operator=(const LoopbackCollector&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/events"; }
  int Requests() const { return _requests; }
  // Bodies of the requests answered 2xx, in order.
  std::vector<std::string> AcceptedBodies() const {
    std::lock_guard lock(_mutex);
    return _accepted;
  }

 private:
  void Serve() {
    while (!_stopping) {
      pollfd waiting{_socket, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(_socket, nullptr, nullptr);
      if (client < 0) continue;
      const std::string body = ReadRequest(client);
      const int n = _requests++;
      const std::string reply = _answer(n);
      if (reply.rfind("HTTP/1.1 2", 0) == 0) {
        std::lock_guard lock(_mutex);
        _accepted.push_back(body);
      }
      if (!reply.empty()) (void)!::write(client, reply.data(), reply.size());
      ::close(client);
    }
  }

  // Headers, then Content-Length bytes of body; gives up after a second of silence.
  static std::string ReadRequest(int client) {
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 1000) <= 0) break;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
      if (headerEnd == std::string::npos) {
        headerEnd = data.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          const auto at = data.find("Content-Length: ");
          if (at != std::string::npos && at < headerEnd) contentLength = std::stoul(data.substr(at + 16));
        }
      }
      if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
    }
    return headerEnd == std::string::npos ? std::string() : data.substr(headerEnd + 4);
  }

  Answer _answer;
  int _socket = -1;
  int _port = 0;
  std::atomic<bool> _stopping{false};
  std::atomic<int> _requests{0};
  mutable std::mutex _mutex;
  std::vector<std::string> _accepted;
  std::thread _thread;
};

}  // namespace testing_support

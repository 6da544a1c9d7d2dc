#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace mirewind {

// A connection's socket as the HTTP library reads and writes it, starting with the bytes
// already read from it (the request head the gate gathered). Each wait for the socket, to read
// past those bytes or to write, lasts at most `timeout`.
class BufferedSocketStream final : public httplib::Stream {
  public:
    BufferedSocketStream(int socket, std::string received, std::chrono::milliseconds timeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

  private:
    bool Wait(short events) const;

    int socket_;
    std::string received_;
    size_t offset_ = 0;
    int timeoutMs_;
};

}  // namespace mirewind

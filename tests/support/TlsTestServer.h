#pragma once

#include <openssl/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTPS/1.1 server on 127.0.0.1 for the tests, on a thread of its own. It
// takes one connection at a time, reads requests one after the other on it and
// hands each to the handler, which writes the reply.
class TlsTestServer
{
public:
    class Connection
    {
    public:
        explicit Connection(SSL* ssl) : m_ssl(ssl) {}
        // False once the peer has gone.
        bool send(const std::string& bytes);

    private:
        SSL* m_ssl;
    };
    struct Request
    {
        std::string head;  // request line and header lines
        std::string path;
    };
    using Handler = std::function<void(const Request&, Connection&)>;

    TlsTestServer(X509* certificate, EVP_PKEY* key, Handler handler);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    int port() const { return m_port; }
    // "https://<host>:<port><path>"
    std::string url(const std::string& host, const std::string& path) const;
    // TCP connections accepted so far, and the requests read so far.
    int connections() const;
    std::vector<Request> requests() const;

    // A whole reply with its Content-Length.
    static std::string reply(int status, const std::string& reason, const std::string& body,
                             const std::string& extraHeaders = "");

private:
    void run();
    void serve(int socket);

    SSL_CTX* m_context = nullptr;
    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    bool m_stopping = false;
    int m_current = -1;
    int m_connections = 0;
    std::vector<Request> m_requests;
};

// A plain HTTP server on 127.0.0.1 that answers every request with the same
// page, on a thread of its own; it counts who reached it.
class PlainHttpServer
{
public:
    explicit PlainHttpServer(const std::string& page);
    ~PlainHttpServer();
    PlainHttpServer(const PlainHttpServer&) = delete;
    PlainHttpServer& operator=(const PlainHttpServer&) = delete;

    // "http://127.0.0.1:<port>/"
    std::string url() const;
    int connections() const;

private:
    void run();

    std::string m_page;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    bool m_stopping = false;
    int m_connections = 0;
};

/*
 * Runs small HTTPS and HTTP servers on loopback, each with one background thread that serves one
 * connection at a time. The TLS server splits incoming bytes into request heads, records them and
 * passes them to a handler that answers through the connection; the plain server sends one fixed
 * page. A mutex guards the state shared with the test's thread. Destructors set the stop flag,
 * shut sockets down to wake the thread, join it, and only then close the listener.
 */
#include "support/TlsTestServer.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A listening socket on 127.0.0.1 with a port of the kernel's choice.
int listenOnLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // bind gets port 0, so the real port is known only once getsockname has written it back into
    // address.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        throw std::runtime_error("listen");
    }
    *port = ntohs(address.sin_port);
    return fd;
}
}

bool TlsTestServer::Connection::send(const std::string& bytes)
{
    // SSL_write has no defined result for zero bytes, so empty input counts as sent.
    return bytes.empty() || SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

TlsTestServer::TlsTestServer(X509* certificate, EVP_PKEY* key, Handler handler) : m_handler(std::move(handler))
{
    // Writing to a client that has hung up must fail, not end the test process.
    signal(SIGPIPE, SIG_IGN);
    m_context = SSL_CTX_new(TLS_server_method());
    if (m_context == nullptr || SSL_CTX_use_certificate(m_context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(m_context, key) != 1)
        throw std::runtime_error("server context");
    // The socket listens before the thread starts, so a client can connect as soon as the
    // constructor returns.
    m_listener = listenOnLoopback(&m_port);
    m_thread = std::thread(&TlsTestServer::run, this);
}

TlsTestServer::~TlsTestServer()
{
    {
        // shutdown makes a blocked accept or read return. Under the lock, m_current is either -1
        // or a connection that is still open.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        if (m_current >= 0)
            shutdown(m_current, SHUT_RDWR);
    }
    m_thread.join();
    close(m_listener);
    SSL_CTX_free(m_context);
}

std::string TlsTestServer::url(const std::string& host, const std::string& path) const
{
    return "https://" + host + ":" + std::to_string(m_port) + path;
}

int TlsTestServer::connections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

std::vector<TlsTestServer::Request> TlsTestServer::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

std::string TlsTestServer::reply(int status, const std::string& reason, const std::string& body,
                                 const std::string& extraHeaders)
{
    // extraHeaders has to bring its own line ends, as in "Connection: close\r\n"; the "\r\n" after
    // it is the blank line before the body.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

void TlsTestServer::run()
{
    for (;;)
    {
        int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        {
            // The flag is checked after each accept, because the destructor's shutdown also makes
            // accept return.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
            {
                if (socket >= 0)
                    close(socket);
                return;
            }
            if (socket < 0)
                continue;
            m_current = socket;
            ++m_connections;
        }
        // Small TLS records (session tickets, short replies) go out at once.
        int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(socket);
        // Clearing m_current and closing share one lock, so the destructor can't shut down a
        // descriptor number that has been reused.
        std::lock_guard<std::mutex> guard(m_lock);
        m_current = -1;
        close(socket);
    }
}

void TlsTestServer::serve(int socket)
{
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) == 1)
    {
        Connection connection(ssl);
        std::string pending;
        char buffer[4096];
        for (;;)
        {
            // Bytes after a blank line stay in pending, so a further request that has already
            // arrived is handled without another read.
            size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos)
            {
                int count = SSL_read(ssl, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(count));
                continue;
            }
            Request request;
            request.head = pending.substr(0, end + 2);
            pending.erase(0, end + 4);
            // For "GET /a HTTP/1.1" pathStart is 4 and the next space is at 6, so path is "/a".
            size_t pathStart = request.head.find(' ') + 1;
            request.path = request.head.substr(pathStart, request.head.find(' ', pathStart) - pathStart);
            {
                // Recorded before the handler runs, so a client that has its reply finds the
                // request listed. The lock is released first, which lets the handler call
                // requests().
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
            }
            m_handler(request, connection);
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

PlainHttpServer::PlainHttpServer(const std::string& page) : m_page(page)
{
    m_listener = listenOnLoopback(&m_port);
    m_thread = std::thread(&PlainHttpServer::run, this);
}

PlainHttpServer::~PlainHttpServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
    }
    m_thread.join();
    close(m_listener);
}

std::string PlainHttpServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

int PlainHttpServer::connections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

void PlainHttpServer::run()
{
    for (;;)
    {
        int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
            {
                if (socket >= 0)
                    close(socket);
                return;
            }
            if (socket < 0)
                continue;
            ++m_connections;
        }
        std::string head;
        char buffer[4096];
        ssize_t count;
        // Reads up to the blank line without looking at the request; a client that hangs up early
        // also ends the loop.
        while (head.find("\r\n\r\n") == std::string::npos && (count = read(socket, buffer, sizeof buffer)) > 0)
            head.append(buffer, static_cast<size_t>(count));
        std::string reply = TlsTestServer::reply(200, "OK", m_page, "Connection: close\r\n");
        ssize_t written = write(socket, reply.data(), reply.size());
        (void)written;
        close(socket);
    }
}

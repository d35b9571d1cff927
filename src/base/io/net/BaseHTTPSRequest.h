#pragma once

// An HTTPS request of any transport.
class BaseHTTPSRequest
{
public:
    virtual ~BaseHTTPSRequest() = 0;
};

inline BaseHTTPSRequest::~BaseHTTPSRequest() = default;

#include "upload/PostImage.h"

#include <stdexcept>

#include "charset/ReplyCharset.h"
#include "platform/IpLiteral.h"
#include "upload/UploadError.h"
#include "upload/UploadRequest.h"

namespace bildheber {

namespace {

ConnectionRoute routeTo(const std::string& host, const UploadOptions& options) {
    try {
        return ConnectionRoute{options.proxyFor(host), options.limits};
    } catch (const std::invalid_argument& failure) {
        throw UploadError(failure.what());
    }
}

}  // namespace

std::string postImage(std::string_view path, std::string_view jpegBytes, ExpiryChoice expiry,
                      const UploadOptions& options) {
    const std::string request = buildUploadRequest(bracketedHost(options.endpoint.host),
                                                   {path, jpegBytes}, expiry, options.clock());
    HttpReply reply;
    {
        TlsConnection connection(options.endpoint.host, options.endpoint.port, options.timeouts,
                                 routeTo(options.endpoint.host, options));
        connection.writeAll(request);
        reply = readReply(connection, options.limits);
    }
    if (reply.status < 200 || reply.status > 299) {
        throw UploadError("image host answered with status " + std::to_string(reply.status));
    }
    std::string text = decodeReplyText(reply.header("Content-Type").value_or(""), reply.body);
    // Decoding may triple a body (U+FFFD for each invalid byte), and the text is copied on.
    if (text.size() > options.limits.maxBodyBytes) {
        throw UploadError("reply text too large");
    }
    return text;
}

}  // namespace bildheber

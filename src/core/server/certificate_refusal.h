#pragma once
// A logon refused because the server's TLS certificate could not be verified: Microsoft's drivers
// check it whenever encryption is on (Encrypt=yes, or a server that forces encryption), and most
// servers carry a self-signed one. The driver's text names the certificate but not the setting
// that decides; this says which one to change.

#include "core/server/connection_string.h"
#include "core/server/server_error.h"

#include <optional>

namespace corvane {

// Whether the diagnostics of a failed logon are a certificate refusal: a text naming the
// certificate (English or Chinese drivers), or the Windows security codes for an untrusted root,
// a wrong principal name, a name that does not match or an expired certificate.
bool isCertificateRefusal(const ServerMessages& messages);

// The error to report instead of `error` when it is a certificate refusal: the Chinese advice
// for `family` and the setting as it stands, then the driver's own text; the number, SQLSTATE and
// records kept. std::nullopt for any other failure.
std::optional<ServerError> certificateRefusal(const ServerError& error, DriverFamily family,
                                              bool trustServerCertificate);

} // namespace corvane

#pragma once
// A throw-away CA for the TLS peer tests: ca.pem (the CA the client trusts), and cert.pem with
// key.pem for a server on 127.0.0.1, all written into dir (ending with "/").
#include <cstdlib>
#include <string>

namespace testutil {

inline bool MakeTestCertificates(const std::string& dir)
{
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string cmd =
        "cd '" + dir + "' && openssl req -x509" + ec + "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Lumora Test CA'" +
        " 2>/dev/null && openssl req" + ec + "-keyout key.pem -out req.csr -subj /CN=127.0.0.1 2>/dev/null" +
        " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext" +
        " && openssl x509 -req -in req.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out cert.pem -days 2" +
        " -extfile ext 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

} // namespace testutil

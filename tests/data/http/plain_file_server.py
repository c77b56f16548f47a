# The file server of https_file_server.py without TLS (for the station tests' playlists, which
# stations may offer over plain HTTP). Arguments: the folder to serve. Prints its port first.
import sys
import threading

import https_file_server as files

if __name__ == "__main__":
    server = files.Server(("127.0.0.1", 0), files.Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()

# The layers of sandbox/, bottom first (include_layers.cmake). The engine's API is all the
# protocol sees; storage holds the data, the runtime what is running on it; the batch runner
# (engine/engine.cpp) and the server sit on top of their halves; TLS (OpenSSL alone) is at the
# bottom, for the server. "." is the folder's own files.
set(layers
    "engine/util|tls"
    "engine/api"
    "engine/sql|engine/storage|protocol"
    "engine/runtime"
    "engine/exec"
    "engine/maintenance"
    "engine|server"
    "tools|.")

# The layers of src/, bottom first (include_layers.cmake).
set(layers
    "core/outcome"
    "core/text"
    "core/settings"
    "core/server"
    "core/backuplog"
    "core/session"
    "core/registry"
    "core/backup|core/accountsets|core/check"
    "core/restore"
    "ui|cli|assets"
    "backup|accountsets|restore|checkwizard"
    "app")

// Keeps the GTK library non-empty while its sources are being written.

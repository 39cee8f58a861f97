// Placeholder until the socket layer lands.

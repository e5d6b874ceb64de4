// Lets a module family exist before its first module lands.

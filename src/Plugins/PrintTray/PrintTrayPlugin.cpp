// The PrintTray plug-in: its classes register by name as the library loads (they are linked
// whole from PrintTrayClasses), so the program reaches them without knowing them.

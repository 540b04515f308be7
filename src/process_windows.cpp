// Running a program under limits on Windows: filled in below.

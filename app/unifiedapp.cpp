// The unity translation unit of the application.

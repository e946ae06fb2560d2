"""The bookshop demo application."""

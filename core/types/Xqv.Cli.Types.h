#pragma once
// Shared types of the main program.

// Kind of a template's custom HTML tag.
enum TXqvTemplateHtmlTagKind { htkMovie = 0 };

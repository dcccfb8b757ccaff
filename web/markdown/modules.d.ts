// The markdown-it plugins ship without type declarations.
declare module "markdown-it-deflist";
declare module "markdown-it-footnote";
declare module "markdown-it-mark";
declare module "markdown-it-sub";
declare module "markdown-it-sup";
declare module "markdown-it-task-lists";
declare module "markdown-it-texmath";
declare module "*.css";

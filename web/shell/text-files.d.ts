// Files the build imports as their text (esbuild's loader for .txt).
declare module "*.txt" {
  const text: string;
  export default text;
}

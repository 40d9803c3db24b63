// Usage: node check-packages.mjs. Names, one a line, every file the page build needs from the npm packages that is
// not there, and then exits with 1. The build's configure runs it, so that a partial install stops there.
import { missingPackageFiles } from "./pack.mjs";

const missing = missingPackageFiles();
if (missing.length > 0) {
  console.log(missing.join("\n"));
  process.exit(1);
}

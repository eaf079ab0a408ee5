/** A database that can load SQLite extensions: better-sqlite3's or libsql's Database. */
export interface ExtensionLoader {
  loadExtension(path: string, entryPoint?: string): unknown;
}

/** The path of the kytext extension built for this platform. */
export function getLoadablePath(): string;

/** Loads kytext into the database. */
export function load(db: ExtensionLoader): void;

/// Records that travel between windows through the origin's IndexedDB, which
/// every window of the application shares. Local storage would not do: it
/// holds 5 MiB for the whole origin, and a record carries its text twice.

const DATABASE = "pavix";
const STORE = "handover";

let opened: Promise<IDBDatabase> | null = null;

function database(): Promise<IDBDatabase> {
  opened ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("The hand-over store did not open."));
    request.onblocked = () => reject(new Error("The hand-over store is blocked."));
  }).catch((error) => {
    opened = null;
    throw error;
  });
  return opened;
}

/// Runs one request in a transaction and resolves once the transaction is done.
async function run<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T> | void): Promise<T | undefined> {
  const db = await database();
  return new Promise<T | undefined>((resolve, reject) => {
    const transaction = db.transaction(STORE, mode);
    let result: T | undefined;
    const request = work(transaction.objectStore(STORE));
    if (request) request.onsuccess = () => (result = request.result);
    transaction.oncomplete = () => resolve(result);
    transaction.onerror = () => reject(transaction.error ?? new Error("A hand-over transaction failed."));
    transaction.onabort = () => reject(transaction.error ?? new Error("A hand-over transaction was aborted."));
  });
}

/// Writes the value under the key; resolves once it is stored.
export async function putHandover(key: string, value: unknown): Promise<void> {
  await run("readwrite", (store) => store.put(value, key));
}

/// The value under the key; undefined when none is stored.
export async function readHandover(key: string): Promise<unknown> {
  return run("readonly", (store) => store.get(key));
}

/// Reads the value and deletes it in one transaction; undefined when none is stored.
export async function takeHandover(key: string): Promise<unknown> {
  const db = await database();
  return new Promise<unknown>((resolve, reject) => {
    const transaction = db.transaction(STORE, "readwrite");
    const store = transaction.objectStore(STORE);
    let value: unknown;
    const read = store.get(key);
    read.onsuccess = () => {
      value = read.result;
      store.delete(key);
    };
    transaction.oncomplete = () => resolve(value);
    transaction.onerror = () => reject(transaction.error ?? new Error("A hand-over transaction failed."));
    transaction.onabort = () => reject(transaction.error ?? new Error("A hand-over transaction was aborted."));
  });
}

export async function deleteHandover(key: string): Promise<void> {
  await run("readwrite", (store) => store.delete(key));
}

/// The keys that begin with the prefix.
export async function handoverKeys(prefix: string): Promise<string[]> {
  const keys = (await run("readonly", (store) => store.getAllKeys())) ?? [];
  return keys.filter((key): key is string => typeof key === "string" && key.startsWith(prefix));
}

// IndexedDB, unlike local storage, reports whether a write reached the disk: a transaction
// completes only once it is committed and fails when the disk refuses it.
const databaseName = 'quillmere-storage-probe';
const storeName = 'probe';

function request<T>(pending: IDBRequest<T>): Promise<T> {
	return new Promise((resolve, reject) => {
		pending.onsuccess = () => resolve(pending.result);
		pending.onerror = () => reject(pending.error);
	});
}

/** Writes the record and resolves once it is on disk; rejects with the web view's error when the
 * disk refuses it. Without IndexedDB nothing can be told, and it resolves. */
export async function probeStorage(record: string): Promise<void> {
	if (typeof indexedDB === 'undefined') return;
	const opening = indexedDB.open(databaseName, 1);
	opening.onupgradeneeded = () => opening.result.createObjectStore(storeName);
	const database = await request(opening);
	try {
		await new Promise<void>((resolve, reject) => {
			const transaction = database.transaction(storeName, 'readwrite', { durability: 'strict' });
			transaction.objectStore(storeName).put(record, 'settings');
			transaction.oncomplete = () => resolve();
			transaction.onerror = () => reject(transaction.error);
			transaction.onabort = () => reject(transaction.error);
		});
	} finally {
		// Removed each time, so that every probe creates its files afresh: a database kept between
		// probes would write into room it already holds, and a full disk would go unnoticed.
		database.close();
		await request(indexedDB.deleteDatabase(databaseName)).catch(() => {});
	}
}

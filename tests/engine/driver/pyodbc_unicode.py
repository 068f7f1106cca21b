# A Unicode client nobody here wrote: pyodbc calls the wide functions. Run under LC_ALL=C, so nothing
# may depend on the locale. Creates a database whose path holds an emoji, sends non-ASCII and non-BMP
# text in statement text, names and messages, and prints what came back as ASCII escapes.
import sys

import pyodbc

folder = sys.argv[1]
path = folder + "/r\u00f4ster \U0001F4C5.db"
driver = "DRIVER={Vemra ASA 6.0};UID=DBA;PWD=WQZ;"

utility = pyodbc.connect(driver + "DBN=utility_db;", autocommit=True)
utility.cursor().execute("CREATE DATABASE '" + path + "'")
utility.close()

connection = pyodbc.connect(driver + "DATABASE={" + path + "};", autocommit=False)
cursor = connection.cursor()
cursor.execute("CREATE TABLE Person (id numeric(10) PRIMARY KEY, name varchar(40))")
cursor.execute("INSERT INTO Person VALUES (1, '\u00c9mile \u0141ukasz')")
cursor.execute("INSERT INTO Person VALUES (2, 'Pl\u00e4ne \U0001F600')")
cursor.execute("INSERT INTO Person VALUES (?, ?)", 3, "\u00c9\U0001F680")
connection.commit()

cursor.execute("SELECT id, name AS \"Pr\u00e9nom \U0001F464\" FROM Person ORDER BY id")
print("column", ascii(cursor.description[1][0]))
for row in cursor.fetchall():
    print("row", int(row[0]), ascii(row[1]))
cursor.execute("SELECT COUNT(*) FROM Person WHERE name = '\u00e9mile \u0142ukasz'")
print("folded", cursor.fetchone()[0])

try:
    cursor.execute("SELECT * FROM \"Pl\u00e4ne \U0001F600\"")
except pyodbc.Error as error:
    print("error", error.args[0], ascii(error.args[1]))

tables = [ascii(row.table_name) for row in cursor.tables(tableType="TABLE")]
print("tables", " ".join(tables))
print("dbms", ascii(connection.getinfo(pyodbc.SQL_DBMS_NAME)))
connection.close()
print("done")
